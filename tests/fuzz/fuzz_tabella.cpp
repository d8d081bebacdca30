// The table layout for any two values the table command lets through (the first eight bytes are
// the characters per line, the next eight the lines per page): every entry is there once, in
// order, in both forms; the page count matches the form feeds; lines are closed as the layout says.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Tabella.h"

using namespace velmarin;

namespace {

std::string senzaFini(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c != '\r' && c != '\n' && c != '\f') r += c;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    unsigned char byte[16] = {};
    std::memcpy(byte, dati, n < sizeof byte ? n : sizeof byte);
    double caratteri = 0, righe = 0;
    std::memcpy(&caratteri, byte, 8);
    std::memcpy(&righe, byte + 8, 8);
    // What the table command refuses, and what no typed number can be.
    if (!(caratteri >= 8) || righe == 0 || std::isnan(righe)) return 0;

    const Impaginazione t = ImpaginaTabella(caratteri, righe);
    std::string voci;
    for (int c = 32; c <= 255; ++c) voci += VoceTabella(c);
    const std::string flusso = t.flussoStampante(), copia = t.copiaTesto();
    if (senzaFini(flusso) != voci || senzaFini(copia) != voci) std::abort();
    if (t.gruppiPerRiga < 1 || t.pagine < 1) std::abort();
    if ((t.gruppiPerRiga == 1) != (t.parolaGruppo == "gruppo")) std::abort();
    std::size_t ff = 0;
    for (char c : flusso) ff += c == '\f';
    if (ff + 1 != static_cast<std::size_t>(t.pagine)) std::abort();
    for (std::size_t i = 0; i < t.righe.size(); ++i) {
        const RigaTabella& r = t.righe[i];
        const bool ultima = i + 1 == t.righe.size();
        const std::size_t voce = r.voci.size() / 8;
        if (r.voci.size() % 8 != 0 || voce == 0) std::abort();
        if (!ultima && voce != static_cast<std::size_t>(t.gruppiPerRiga)) std::abort();
        if (ultima && (!r.fineStampante.empty() || !r.fineCopia.empty())) std::abort();
        if (!ultima && !(r.fineCopia == "\r\n" || r.fineCopia == "\f\r\n")) std::abort();
    }
    return 0;
}
