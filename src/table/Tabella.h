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

// The name of the table's text copy: the printer box text with ".txt" appended. Each character
// that a file name cannot hold on Windows (\ / : * ? " < > | and the control characters below
// 32) becomes "_", and a name that Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to COM9,
// LPT1 to LPT9, in any case, before its first dot) gains a leading "_"; the same on every
// platform, so a printer's copy has one name everywhere. A Windows printer connection
// "\\server\queue" thus gives "__server_queue.txt".
std::string NomeFileCopia(std::string_view testoBox);

}  // namespace velmarin
