// The braille translation's cleaning and layout on any text, any page and any pieces, with the
// translation step making up a cell for each character: no line over C cells, every page but
// the last and those a form feed of the text ended exactly R lines, every cell of a paragraph
// on its lines, and the pages counted as they went out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Impaginazione.h"
#include "Pulizia.h"

using namespace velmarin;

namespace {

struct Verifica : DestinazionePulizia, UscitaPagine {
    std::size_t celle, righe, pezzo, passo;
    Impaginatore imp;
    std::u32string paragrafo, rimesso;  // the cells handed over, and those put back from the lines
    std::size_t righeInPagina = 0;
    long long pagine = 0;
    bool daTesto = false;  // a form feed of the text ends the page
    bool finale = false;   // the text's end ends it

    Verifica(std::size_t c, std::size_t r, std::size_t p, std::size_t s)
        : celle(c), righe(r), pezzo(p), passo(s), imp(*this, c, r) {}

    // The translation step: a cell for each character, the space the blank one.
    void testo(std::u32string_view t) override {
        std::u32string c;
        for (char32_t x : t) c += x == U' ' ? kCellaVuota : char32_t(0x2801 + x % 255);
        paragrafo += c;
        const Sillabatore sillabe = [this](std::size_t inizio, std::size_t fine) {
            std::vector<std::size_t> p;
            for (std::size_t i = passo; i < fine - inizio; i += passo) p.push_back(i);
            return p;
        };
        for (std::size_t i = 0; i < c.size(); i += pezzo)
            imp.aggiungi(std::u32string_view(c).substr(i, pezzo), sillabe);
    }
    void fineRiga() override {
        imp.fineParagrafo();
        if (rimesso != paragrafo) std::abort();
        paragrafo.clear();
        rimesso.clear();
    }
    void saltoPagina() override {
        daTesto = true;
        imp.saltoPagina();
        daTesto = false;
    }

    void riga(const RigaBraille& r) override {
        if (r.celle.size() > celle) std::abort();
        // A full page has ended before another line.
        if (righeInPagina == righe) std::abort();
        std::u32string_view proprie = r.celle;
        if (r.divisione == Divisione::Sillaba) {
            if (proprie.empty() || proprie.back() != kTrattinoBraille) std::abort();
            proprie.remove_suffix(1);
        }
        rimesso += std::u32string(r.spaziPrima, kCellaVuota);
        rimesso += proprie;
        rimesso += std::u32string(r.spaziDopo, kCellaVuota);
        ++righeInPagina;
    }
    void finePagina() override {
        // A page the layout ends by itself is full.
        if (!daTesto && !finale && righeInPagina != righe) std::abort();
        ++pagine;
        righeInPagina = 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    if (n < 4) return 0;
    const std::size_t celle = 1 + dati[0] % 64, righe = 1 + dati[1] % 32;
    const std::size_t pezzo = 1 + dati[2] % 64, passo = 1 + dati[3] % 7;
    // The text: a byte below 128 is its character; one above, with the next, any of U+0000 to
    // U+7FFF (the Unicode spaces, separators, soft hyphen and zero-width ones among them).
    std::u32string testo;
    for (std::size_t i = 4; i < n; ++i) {
        if (dati[i] < 0x80 || i + 1 == n)
            testo += char32_t(dati[i]);
        else {
            testo += char32_t(((dati[i] & 0x7F) << 8) | dati[i + 1]);
            ++i;
        }
    }
    Verifica v(celle, righe, pezzo, passo);
    Pulizia pulizia(v);
    for (std::size_t i = 0; i < testo.size(); i += pezzo)
        pulizia.aggiungi(std::u32string_view(testo).substr(i, pezzo));
    pulizia.fine();
    v.finale = true;
    v.imp.fine();
    // Nothing after the last page, and every page counted.
    if (v.righeInPagina != 0 || v.pagine != v.imp.pagine() || v.pagine < 1) std::abort();
    return 0;
}
