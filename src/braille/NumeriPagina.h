// The number line of braille pages, a layer between the layout and the bytes: the layout fills a
// page with the lines per page minus one of text, and this layer adds the line that carries the
// print page number at the left and the braille page number at the right, at the page's top or
// bottom; with interpoint it numbers the right-hand pages alone and makes every copy an even
// number of pages. Pure: the numbers' cells come from a function the translation gives.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "Impaginazione.h"

namespace velmarin {

enum class PosizioneNumero { Nessuna, Alto, Basso };

struct NumerazionePagine {
    PosizioneNumero braille = PosizioneNumero::Nessuna;  // the braille page number
    bool stampa = false;        // the print page numbers that a document marks
    long long prima = 1;        // the first page's number
    bool fronteRetro = false;   // interpoint
};

// At least this many blank cells before the braille page number, and before the print page
// number on a separator line.
inline constexpr std::size_t kVuoteNumero = 3;
inline constexpr std::size_t kVuoteSeparatore = 1;

class PagineNumerate : public UscitaPagine {
public:
    // A number written in braille by the table's own rules: its cells, or false with the reason.
    using CelleNumero = std::function<bool(std::string_view numero, std::u32string& celle,
                                           std::string& errore)>;
    // `celle` cells per line, `righe` lines per page; `trattino` what the separator line is
    // made of (dots 3-6 in braille, a character where the page is written in characters).
    PagineNumerate(UscitaPagine& uscita, std::size_t celle, std::size_t righe,
                   NumerazionePagine regole, CelleNumero numero,
                   char32_t trattino = kTrattinoBraille);

    // The lines of text a page holds. Asked once, before the first line: from then on whether
    // pages carry a number line is settled (print page numbers alone give one only when a print
    // page was marked before the text began).
    std::size_t righeDiTesto();

    // A print page begins. Its number's cells, translated; the line that separates it from the
    // page before (dots 3-6 across, its number at the right end) in `separatore`, empty when the
    // print page numbers are not shown. `numero` empty: the one after the last print page's
    // (a document's page break that says no number). False once the layer has stopped.
    bool paginaStampa(std::string_view numero, std::u32string& separatore);

    // The text's end: the trailing empty pages of a job with text, and the blank page that makes
    // an interpoint copy even.
    void fine();

    long long pagine() const { return pagine_; }
    // Whether print pages are shown at all: when not, their marks change nothing.
    bool pagineStampa() const { return regole_.stampa; }
    // The page is written in characters, not braille cells: the messages say so.
    void scrittaInCaratteri() { caratteri_ = true; }
    // Stopped: a number that does not fit on its line, or that cannot be translated.
    bool fermato() const { return !errore_.empty(); }
    const std::string& errore() const { return errore_; }

    void riga(const RigaBraille& riga) override;
    void finePagina() override;

private:
    bool decidi();
    void apriPagina();
    bool rigaNumero(std::u32string& riga);
    void emettiVuote();
    const char* unita() const { return caratteri_ ? " caratteri" : " celle"; }

    UscitaPagine& uscita_;
    std::size_t celle_, righe_;
    NumerazionePagine regole_;
    CelleNumero numero_;
    char32_t trattino_;
    bool caratteri_ = false;
    bool decisa_ = false;
    bool conRiga_ = false;       // pages carry a number line
    std::u32string stampa_;      // the cells of the print page under way
    std::u32string stampaPagina_;  // ... as it was when the page's first line came
    std::string stampaTesto_, stampaTestoPagina_;  // the same numbers as given, for messages
    long long numeroStampa_ = 0;  // the last print page's number, for a mark that gives none
    bool inPagina_ = false;      // the page under way has had a line
    std::size_t righeInPagina_ = 0;
    long long vuote_ = 0;        // pages ended with no line, not yet written
    long long righeTesto_ = 0;
    long long pagine_ = 0;
    std::string errore_;
    std::u32string appoggio_;
};

}  // namespace velmarin
