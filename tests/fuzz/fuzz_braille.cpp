// The braille translation's cleaning, layout and number line on any text, any page, any pieces
// and any numbering (the number's place, a first number of any length, print pages marked
// anywhere, interpoint on and off), with the translation step making up a cell for each
// character: no line over C cells, no page over R lines, every page but the last and those a
// form feed of the text ended exactly R lines (without numbers), no page with a number line
// alone, every cell of a paragraph on its lines, interpoint copies even, and the pages counted
// as they went out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Impaginazione.h"
#include "NumeriPagina.h"
#include "Pulizia.h"

using namespace velmarin;

namespace {

// Numbers as made-up cells, one a character.
bool numero(std::string_view n, std::u32string& celle, std::string&) {
    celle.clear();
    for (char c : n) celle += char32_t(0x2800 + static_cast<unsigned char>(c));
    return true;
}

// The pages as they reach the embosser, after the number line.
struct Pagine : UscitaPagine {
    Pagine(std::size_t c, std::size_t r, NumerazionePagine n) : celle(c), righe(r), regole(n) {}
    std::size_t celle, righe;
    NumerazionePagine regole;
    std::vector<std::u32string> righePagina;  // the page's lines that are not the text's
    bool daTesto = false;  // the line being written came from the layout (text or separator)
    bool daSalto = false;  // a form feed of the text ends the page
    bool finale = false;   // the text's end ends it
    bool numerate = false;
    std::size_t righeInPagina = 0, diTesto = 0;
    long long pagine = 0;

    void riga(const RigaBraille& r) override {
        if (r.celle.size() > celle) std::abort();
        if (++righeInPagina > righe) std::abort();
        if (daTesto)
            ++diTesto;
        else
            righePagina.emplace_back(r.celle);
    }
    // The braille page number, where the page is to carry one: right-aligned, its last cell in
    // the line's last, with at least 3 blank cells before it.
    void numeroGiusto() const {
        if (regole.braille == PosizioneNumero::Nessuna || righePagina.empty()) return;
        if (regole.fronteRetro && pagine % 2 != 0) return;
        const std::u32string& riga =
            regole.braille == PosizioneNumero::Alto ? righePagina.front() : righePagina.back();
        std::u32string atteso;
        std::string nessuno;
        numero(std::to_string(regole.prima + pagine), atteso, nessuno);
        if (riga.size() != celle || riga.size() < atteso.size() + kVuoteNumero) std::abort();
        if (riga.compare(riga.size() - atteso.size(), atteso.size(), atteso) != 0) std::abort();
        for (std::size_t i = 1; i <= kVuoteNumero; ++i)
            if (riga[riga.size() - atteso.size() - i] != kCellaVuota) std::abort();
    }
    void finePagina() override {
        // A number line never stands alone on its page.
        if (righeInPagina > 0 && diTesto == 0) std::abort();
        if (righeInPagina > 0) numeroGiusto();
        righePagina.clear();
        // A page the layout ends by itself is full (with a number line, the back of an
        // interpoint sheet at the bottom may lack it).
        // A page the text's form feeds left empty goes out when the next one begins.
        if (!numerate && !daSalto && !finale && righeInPagina != 0 && righeInPagina != righe)
            std::abort();
        ++pagine;
        righeInPagina = diTesto = 0;
    }
};

// Between the layout and the number line: puts each paragraph back together from its lines.
struct Verifica : DestinazionePulizia, UscitaPagine {
    std::size_t celle, pezzo, passo;
    Pagine fine;
    PagineNumerate numeri;
    Impaginatore imp;
    std::u32string paragrafo, rimesso;  // the cells handed over, and those put back from the lines
    bool separatore = false;
    bool avviato = false;

    Verifica(std::size_t c, std::size_t r, std::size_t p, std::size_t s, NumerazionePagine n)
        : celle(c), pezzo(p), passo(s), fine(c, r, n), numeri(fine, c, r, n, numero),
          imp(*this, c, r) {
        fine.numerate = n.braille != PosizioneNumero::Nessuna || n.stampa || n.fronteRetro;
    }

    void avvia() {
        if (!avviato) imp.impostaRighe(numeri.righeDiTesto());
        avviato = true;
    }
    // The translation step: a cell for each character, the space the blank one.
    void testo(std::u32string_view t) override {
        avvia();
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
        avvia();
        imp.fineParagrafo();
        if (!numeri.fermato() && rimesso != paragrafo) std::abort();
        paragrafo.clear();
        rimesso.clear();
    }
    void saltoPagina() override {
        avvia();
        fine.daSalto = true;
        imp.saltoPagina();
        fine.daSalto = false;
    }
    void paginaStampa(const std::string& n) {
        if (avviato) imp.chiudiRiga();
        std::u32string s;
        if (!numeri.paginaStampa(n, s) || s.empty()) return;
        if (s.size() != celle) std::abort();
        separatore = true;
        imp.interrompi(s);
        separatore = false;
    }

    void riga(const RigaBraille& r) override {
        if (r.celle.size() > celle) std::abort();
        if (!separatore) {
            std::u32string_view proprie = r.celle;
            if (r.divisione == Divisione::Sillaba) {
                if (proprie.empty() || proprie.back() != kTrattinoBraille) std::abort();
                proprie.remove_suffix(1);
            }
            rimesso += std::u32string(r.spaziPrima, kCellaVuota);
            rimesso += proprie;
            rimesso += std::u32string(r.spaziDopo, kCellaVuota);
        }
        fine.daTesto = true;
        numeri.riga(r);
        fine.daTesto = false;
    }
    void finePagina() override { numeri.finePagina(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    if (n < 7) return 0;
    const std::size_t celle = 1 + dati[0] % 64, righe = 1 + dati[1] % 32;
    const std::size_t pezzo = 1 + dati[2] % 64, passo = 1 + dati[3] % 7;
    NumerazionePagine regole;
    regole.braille = static_cast<PosizioneNumero>(dati[4] % 3);
    regole.stampa = dati[4] & 4;
    regole.fronteRetro = dati[4] & 8;
    // Any first number, from 1 to 19 digits.
    regole.prima = 1;
    for (int i = 0; i < dati[5] % 19; ++i) regole.prima *= 10;
    regole.prima += dati[6];
    // The text: byte 1 marks a print page (the next byte its number); a byte below 128 is its
    // character; one above, with the next, any of U+0000 to U+7FFF (the Unicode spaces,
    // separators, soft hyphen and zero-width ones among them).
    Verifica v(celle, righe, pezzo, passo, regole);
    Pulizia pulizia(v);
    std::u32string testo;
    auto consegna = [&] {
        for (std::size_t i = 0; i < testo.size(); i += pezzo)
            pulizia.aggiungi(std::u32string_view(testo).substr(i, pezzo));
        testo.clear();
    };
    for (std::size_t i = 7; i < n; ++i) {
        if (dati[i] == 1 && i + 1 < n) {
            consegna();
            v.paginaStampa(std::to_string(dati[++i] * 997u));
        } else if (dati[i] < 0x80 || i + 1 == n) {
            testo += char32_t(dati[i]);
        } else {
            testo += char32_t(((dati[i] & 0x7F) << 8) | dati[i + 1]);
            ++i;
        }
    }
    consegna();
    pulizia.fine();
    v.avvia();
    v.fine.finale = true;
    v.imp.fine();
    v.numeri.fine();
    if (v.numeri.fermato()) return 0;
    // Nothing after the last page, and every page counted.
    if (v.fine.righeInPagina != 0 || v.fine.pagine != v.numeri.pagine()) std::abort();
    if (regole.fronteRetro && v.fine.pagine % 2 != 0) std::abort();
    if (!v.fine.numerate && v.fine.pagine < 1) std::abort();
    return 0;
}
