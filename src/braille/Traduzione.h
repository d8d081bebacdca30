// The translation of a text into laid-out braille: the cleaned lines translated by liblouis in
// calls of bounded size, the characters without a rule left out and counted, the cells laid out
// on the page and written in the embosser's code (or as Unicode braille), a piece at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CodiceEmbosser.h"
#include "ImpaginaDocumento.h"
#include "Impaginazione.h"
#include "Invio.h"
#include "NumeriPagina.h"
#include "Pulizia.h"

namespace velmarin {

// A table ready to translate with: compiled (with Velmarin's own rules for the Italian tables),
// its hyphen cell and its hyphenation dictionary found.
class TabellaPronta {
public:
    // `file` a full path; `lingua` and `regione` from its metadata. nullptr with the library's
    // reason in `errore` when it does not compile.
    static std::unique_ptr<TabellaPronta> Prepara(const std::string& file, const std::string& lingua,
                                                  const std::string& regione, std::string& errore);

    const std::string& lista() const { return lista_; }
    char32_t trattino() const { return trattino_; }
    bool sillabazione() const { return !listaSillabe_.empty(); }
    // Whether the table has a rule for the character (asked of liblouis once per character).
    bool definito(char32_t c);
    // Where `parola` may be split (see louis::Sillaba); empty without a dictionary.
    std::string sillabe(std::u32string_view parola) const;

private:
    std::string lista_, listaSillabe_;
    char32_t trattino_ = kTrattinoBraille;
    std::vector<unsigned char> noti_ = std::vector<unsigned char>(0x10000, 0);  // 0: not asked
    std::unordered_map<char32_t, bool> altri_;
};

// Velmarin's own rules for the characters that Debian 12's Italian table lacks.
const std::vector<std::string>& RegoleItaliano();

// The characters left out, in the order they first came, with how many times each.
using Tralasciati = std::vector<std::pair<char32_t, long long>>;

class Traduttore : public DestinazionePulizia, public Impaginabile, private UscitaPagine {
public:
    using Scrivi = std::function<bool(std::string_view)>;
    // `codice` nullptr: the cells as Unicode braille (UTF-8). `scrivi` is handed the bytes in
    // pieces, and answers false when they are no longer taken.
    // `numerazione`: the pages' number line (none by default).
    Traduttore(TabellaPronta& tabella, std::size_t celle, std::size_t righe,
               const CodiceEmbosser* codice, Scrivi scrivi, NumerazionePagine numerazione = {});

    void testo(std::u32string_view testo) override;
    // Text of a document with its emphasis (Enfasi's bits).
    void testo(std::u32string_view testo, unsigned enfasi) override;
    void fineRiga() override;
    void saltoPagina() override;
    // A print page begins here (documents mark them; a text file never does): its number on
    // the number lines of the pages that begin in it, and a separator line where it begins
    // inside a braille page. `numero` is UTF-8, as the document writes it ("12", "iv").
    void paginaStampa(const std::string& numero) override;
    // The text's end: the last page closed and the last bytes handed out.
    void fine();
    // The layout of a document's blocks (see Impaginatore): for the paragraph about to begin.
    void rientri(std::size_t primaRiga, std::size_t altre, bool centrato) override {
        impaginatore_.rientri(primaRiga, altre, centrato);
    }
    void rigaVuota() override { impaginatore_.rigaVuota(); }
    void saltoPaginaSeScritta() override { impaginatore_.saltoPaginaSeScritta(); }
    void trattieni(bool si) override { impaginatore_.trattieni(si); }
    bool scrivibile(char32_t c) override { return tabella_.definito(c); }

    // Stopped by a fault: errore() says which, or the bytes were no longer taken.
    bool fermato() const { return fermato_; }
    const std::string& errore() const { return errore_; }
    long long pagine() const { return numeri_.pagine(); }
    const Tralasciati& tralasciati() const { return tralasciati_; }

private:
    void traduci(std::u32string_view pezzo);
    void spezzaParagrafo();
    void tralascia(char32_t c);
    void riga(const RigaBraille& riga) override;
    void finePagina() override;
    void svuota(bool sempre);
    void avvia();
    bool numeriFermi();
    bool celleNumero(std::string_view numero, std::u32string& celle, std::string& errore);

    TabellaPronta& tabella_;
    const CodiceEmbosser* codice_;
    Scrivi scrivi_;
    PagineNumerate numeri_;
    Impaginatore impaginatore_;
    bool avviato_ = false;  // the layout has been given its lines per page
    std::u32string paragrafo_;  // what of the current line awaits translation
    std::vector<unsigned short> enfasi_, enfasiFiltrata_;  // its typeforms, when some has one
    bool conEnfasi_ = false;
    std::u32string filtrato_, celle_;
    std::vector<int> posizioni_;
    std::string uscita_;
    Tralasciati tralasciati_;
    std::unordered_map<char32_t, std::size_t> indiceTralasciati_;
    bool fermato_ = false;
    std::string errore_;
};

// How a cell is said: "⠿ (punti 1 2 3 4 5 6)".
std::string DescriviCella(char32_t cella);
// How a character is said to someone who may hear it: "«ñ» (U+00F1)", or the code alone for
// one that shows nothing.
std::string DescriviCarattere(char32_t c);

// The file at `percorso` decoded, cleaned and handed to `traduttore`, then ended. Its progress
// told to `progresso` (bytes of the file); Annullato when it asked to stop.
ProduttoreInvio::Esito TraduciFile(const std::string& percorso, Codifica codifica,
                                   const PaginaCodici& pagina, Traduttore& traduttore,
                                   Progresso* progresso, std::string& motivo);

}  // namespace velmarin
