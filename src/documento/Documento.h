// One document model between the readers and the layout: each reader turns its format's bytes
// into these blocks, in order, and knows nothing of braille; the layout reads only blocks and
// knows no format. Blocks are handed out one at a time, so that no document is held whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

// Emphasis of a piece of text, as bits: they become liblouis's typeforms.
enum Enfasi : unsigned {
    kNessunaEnfasi = 0,
    kCorsivo = 1,
    kGrassetto = 2,
    kSottolineato = 4,
};

struct Pezzo {
    std::u32string testo;
    unsigned enfasi = kNessunaEnfasi;
};

enum class TipoBlocco {
    Titolo,        // `livello` 1 to 6
    Paragrafo,     // a row of a table too, its cells joined by kSeparatoreCelle
    Voce,          // a list item: `segno` its marker ("•", "1.", "a)"), `livello` from 1
    SaltoPagina,   // a hard page break
    PaginaStampa,  // a print page begins here: `numero` its number, when the document says it
};

struct Blocco {
    TipoBlocco tipo = TipoBlocco::Paragrafo;
    int livello = 0;
    std::u32string segno;
    std::vector<Pezzo> pezzi;
    std::string numero;
};

// Between the cells of a table's row, linearised as one paragraph.
inline constexpr const char32_t* kSeparatoreCelle = U"; ";
// The marker of an item of a bulleted list.
inline constexpr char32_t kPuntoElenco = U'•';

class DestinazioneDocumento {
public:
    virtual ~DestinazioneDocumento() = default;
    virtual void blocco(const Blocco& blocco) = 0;
};

// Gathers the pieces of the block being read: text appended with its emphasis, blanks collapsed
// as a rendering collapses them, and the block handed out once it has some text.
class CostruttoreBlocchi {
public:
    explicit CostruttoreBlocchi(DestinazioneDocumento& destinazione) : destinazione_(destinazione) {}
    // Begins a block (what was open is ended first).
    void apri(TipoBlocco tipo, int livello = 0, std::u32string segno = {});
    void testo(std::u32string_view testo, unsigned enfasi);
    // Between two cells of a table's row: the separator, with no blank before it.
    void separaCelle();
    // Ends the open block: handed out when it holds some text, else dropped.
    void chiudi();
    // A block with no text of its own (a page break, a print page).
    void separatore(TipoBlocco tipo, std::string numero = {});
    bool aperto() const { return aperto_; }
    std::size_t caratteri() const { return caratteri_; }

private:
    DestinazioneDocumento& destinazione_;
    Blocco blocco_;
    bool aperto_ = false;
    bool spazio_ = false;  // a blank waits before the next word
    std::vector<Blocco> pendenti_;  // print pages met inside the open block
    std::size_t caratteri_ = 0;
};

}  // namespace velmarin
