#include "CodiceEmbosser.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Louis.h"
#include "TestoPiattaforma.h"

namespace velmarin {

namespace {

// Bytes that mean something else to the embosser: a line end, a page end, an escape sequence.
// A cell that a table puts there (8-dot codes use the control codes too) cannot be sent.
bool riservato(char32_t c) { return c == 0x0A || c == 0x0C || c == 0x0D || c == 0x1B; }

}  // namespace

std::optional<CodiceEmbosser> CodiceEmbosser::DaTabella(const std::string& percorso) {
    std::array<int, 256> byte{};
    bool qualcuna = false;
    for (unsigned punti = 0; punti < 256; ++punti) {
        const std::optional<char32_t> c = louis::CarattereDellaCella(percorso, punti);
        // Code n is the byte n: a character beyond 255 is no byte of the embosser's.
        byte[punti] = c && *c <= 0xFF && !riservato(*c) ? static_cast<int>(*c) : -1;
        qualcuna = qualcuna || (c && punti != 0);
    }
    if (!qualcuna) return std::nullopt;
    return CodiceEmbosser(byte);
}

bool CodiceEmbosser::seiPunti() const {
    for (unsigned punti = 0; punti < 64; ++punti)
        if (byte_[punti] < 0) return false;
    return true;
}

bool CodiceEmbosser::ottoPunti() const {
    for (unsigned punti = 64; punti < 256; ++punti)
        if (byte_[punti] >= 0) return true;
    return false;
}

std::vector<CodiceCandidato> CodiciEmbosser() {
    std::vector<std::string> nomi;
    std::error_code ec;
    // Through the wide names on Windows: the program's folder may have any name.
    for (std::filesystem::directory_iterator it(percorsoFile(louis::CartellaTabelle()), ec), fine;
         !ec && it != fine; it.increment(ec))
        if (it->path().extension() == ".dis")
            nomi.push_back(testoDelPercorso(it->path().filename()));
    std::sort(nomi.begin(), nomi.end());
    std::vector<CodiceCandidato> codici;
    for (const std::string& nome : nomi) {
        const std::string percorso = louis::CartellaTabelle() + nome;
        CodiceCandidato c{nome, {}};
        int ascii = 0;  // printable ASCII codes with a cell that is not blank
        for (unsigned b = 0; b < 256; ++b) {
            const auto cella = louis::CellaDelCarattere(percorso, b);
            c.celle[b] = cella && *cella <= 0xFF ? static_cast<int>(*cella) : -1;
            if (b > 32 && b < 127 && c.celle[b] > 0) ++ascii;
        }
        // Unicode braille gives no byte a cell; a table of corrections, a few.
        if (ascii < 40) continue;
        const auto codice = CodiceEmbosser::DaTabella(percorso);
        c.traducibile = codice && codice->seiPunti();
        codici.push_back(std::move(c));
    }
    return codici;
}

}  // namespace velmarin
