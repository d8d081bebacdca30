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

class Traduttore : public DestinazionePulizia, public PagineScritte {
public:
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
    // The text's end: the last page closed and the last bytes handed out.
    void fine();
    bool scrivibile(char32_t c) override { return tabella_.definito(c); }

    const Tralasciati& tralasciati() const { return tralasciati_; }

private:
    void traduci(std::u32string_view pezzo);
    void spezzaParagrafo();
    void tralascia(char32_t c);
    void riga(const RigaBraille& riga) override;
    void completaRiga() override;
    bool celleNumero(std::string_view numero, std::u32string& celle, std::string& errore);

    TabellaPronta& tabella_;
    const CodiceEmbosser* codice_;
    std::u32string paragrafo_;  // what of the current line awaits translation
    std::vector<unsigned short> enfasi_, enfasiFiltrata_;  // its typeforms, when some has one
    bool conEnfasi_ = false;
    std::u32string filtrato_, celle_;
    std::vector<int> posizioni_;
    Tralasciati tralasciati_;
    std::unordered_map<char32_t, std::size_t> indiceTralasciati_;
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
