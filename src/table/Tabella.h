// The character table of the codes 32 to 255 laid out in 8-character groups, lines and pages.
// Pure functions over byte strings: the character with code n is the byte n.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

// The digits of a text written as letters: 1..9 -> "a".."i", 0 and any non-digit -> "j".
std::string NumeroInLettere(std::string_view testo);

// The 8-byte table entry (group) of code n, 32 <= n <= 255.
std::string VoceTabella(int n);

struct RigaTabella {
    std::string voci;         // the entries of the line
    std::string fineStampante;  // "", CR LF or FF
    std::string fineCopia;      // "", CR LF or FF CR LF

    std::string formaStampante() const { return voci + fineStampante; }
    std::string formaCopia() const { return voci + fineCopia; }
};

struct Impaginazione {
    std::int32_t gruppiPerRiga = 0;   // G
    std::string parolaGruppo;         // "gruppo" or "gruppi"
    int pagine = 0;
    std::vector<RigaTabella> righe;

    std::string flussoStampante() const;  // printer forms of all lines, in order
    std::string copiaTesto() const;       // copy forms of all lines, in order
};

// caratteri >= 8, righe != 0 (the table command validates them first).
Impaginazione ImpaginaTabella(double caratteri, double righe);

}  // namespace velmarin
