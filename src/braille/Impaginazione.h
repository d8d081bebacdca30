// The braille laid out on the page: the cells of each paragraph broken into lines of at most C
// cells at blank cells, a word longer than a line split at a syllable (with the hyphen cell) or
// cut, and the lines gathered into pages of R lines. Pure: the cells come from the translation,
// the lines go to an output; nothing here knows liblouis.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

// A cell as Unicode braille: U+2800 plus its dots (bit 0 = dot 1 ... bit 7 = dot 8).
inline constexpr char32_t kCellaVuota = 0x2800;
inline constexpr char32_t kTrattinoBraille = 0x2824;  // dots 3-6
inline bool eCella(char32_t c) { return c >= 0x2800 && c <= 0x28FF; }

// How a line ends within its paragraph.
enum class Divisione {
    Nessuna,  // at blank cells, or at the paragraph's end
    Sillaba,  // inside a word, at a syllable: the line's last cell is the hyphen cell
    Taglio,   // inside a word, cut where the line was full
};

// One line as the layout made it, with what it left out: the blank cells dropped before and after
// it (at a break, or around the paragraph) and how it divides its paragraph.
struct RigaBraille {
    std::u32string_view celle;
    std::size_t spaziPrima = 0;
    std::size_t spaziDopo = 0;
    Divisione divisione = Divisione::Nessuna;
    bool fineParagrafo = false;
    std::size_t rientro = 0;  // blank cells the line begins with (a document's layout)
};

class UscitaPagine {
public:
    virtual ~UscitaPagine() = default;
    virtual void riga(const RigaBraille& riga) = 0;
    virtual void finePagina() = 0;
};

// Where a word may be split: positions, counted from the word's first cell, before which a
// hyphen may stand. Given the cells [inizio, fine) of the piece just handed to the layout.
using Sillabatore = std::function<std::vector<std::size_t>(std::size_t inizio, std::size_t fine)>;

class Impaginatore {
public:
    // `celle` at least 2, `righe` at least 1.
    Impaginatore(UscitaPagine& uscita, std::size_t celle, std::size_t righe,
                 char32_t trattino = kTrattinoBraille);

    // Cells of the current paragraph, in as many pieces as needed (a word may run across them).
    // `sillabe`, when given, serves for the words of this piece only.
    void aggiungi(std::u32string_view celle, const Sillabatore& sillabe = nullptr);
    // The paragraph ends: its last line goes out (an empty paragraph is an empty line).
    void fineParagrafo();
    // A form feed of the text: the page ends here, also an empty one.
    void saltoPagina();
    // The end of the text: the last page ends, and a text with no page at all gives one.
    void fine();
    // The lines a page holds from now on: set before the first line (a number line takes one).
    void impostaRighe(std::size_t righe) { righe_ = righe > 0 ? righe : 1; }
    // The line being filled goes out now; the paragraph goes on on the next line.
    void chiudiRiga();
    // A line of its own between the text's lines, in no paragraph (a print page's separator):
    // the line being filled goes out first, and the paragraph goes on after it. None at the top
    // of a page, where the page's own number line tells the same: false then.
    bool interrompi(std::u32string_view riga);

    long long pagine() const { return pagine_; }

    // A document's layout, for the paragraph about to begin: its first line from cell
    // `primaRiga` + 1, the others from `altre` + 1, or each line centred.
    void rientri(std::size_t primaRiga, std::size_t altre, bool centrato);
    // An empty line, save at the top of a page.
    void rigaVuota();
    // A page break that gives no empty page.
    void saltoPaginaSeScritta();
    // The lines from here on (a heading, the blank line after it) are held, and go out with the
    // first line that follows them, on its page when one page can hold them all.
    void trattieni(bool si);

private:
    std::size_t larghezza() const;
    void piazza();
    void liberaRiga();
    void spezza();
    void emetti(std::u32string_view celle, std::size_t spaziDopo, Divisione divisione, bool fine);
    void chiudiPagina();

    UscitaPagine& uscita_;
    std::size_t celle_, righe_;
    char32_t trattino_;
    std::u32string riga_;       // the line being filled
    std::u32string parola_;     // the word being read
    std::vector<std::size_t> sillabe_;  // where parola_ may be split
    bool parolaDelPezzo_ = false;  // parola_ began in the piece being read
    std::size_t inizioParola_ = 0;  // ... at this cell of it
    bool sillabeChieste_ = false;
    bool paragrafoAperto_ = false;  // cells have come since the last paragraph's end
    std::size_t spazi_ = 0;     // blank cells since the last word
    bool inizioParagrafo_ = true;  // no line of this paragraph has gone out
    std::size_t spaziPrima_ = 0;   // blanks dropped before the next line
    std::size_t righeInPagina_ = 0;
    long long pagine_ = 0;
    std::u32string appoggio_;
    std::size_t primaRiga_ = 0, altre_ = 0;
    bool centrato_ = false;
    struct Trattenuta {
        std::u32string celle;
        RigaBraille riga;
    };
    void rilascia(std::size_t seguenti);
    std::vector<Trattenuta> trattenute_;
    bool tieni_ = false;
};

}  // namespace velmarin
