#include "CodiceEmbosser.h"

#include "Louis.h"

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

}  // namespace velmarin
