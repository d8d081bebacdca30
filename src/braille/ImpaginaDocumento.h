// A document's blocks laid out on the page: level-1 headings centred with a blank line before
// (not at the top of a page) and after, lower headings from cell 5 with a blank line before,
// paragraphs with a first-line indent of 2 cells, list items with their marker and a hanging
// indent of 2 cells a level, hard page breaks; a heading never ends a page. Knows no format, and
// lays out braille cells (Traduttore) or characters of the embosser's code page alike.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "Documento.h"
#include "Impaginazione.h"
#include "NumeriPagina.h"
#include "PaginaCodici.h"

namespace velmarin {

// What lays out the text of the blocks: the translation into braille, or the characters.
class Impaginabile {
public:
    virtual ~Impaginabile() = default;
    virtual void testo(std::u32string_view testo, unsigned enfasi) = 0;
    virtual void fineRiga() = 0;
    virtual void rientri(std::size_t primaRiga, std::size_t altre, bool centrato) = 0;
    virtual void rigaVuota() = 0;
    virtual void saltoPaginaSeScritta() = 0;
    // Holds the lines that follow with the first line after them (see Impaginatore::trattieni).
    virtual void trattieni(bool si) = 0;
    virtual void paginaStampa(const std::string& numero) = 0;
    // Whether the character can be written (a bullet that cannot is written as the hyphen).
    virtual bool scrivibile(char32_t c) = 0;
};

class ImpaginaDocumento : public DestinazioneDocumento {
public:
    explicit ImpaginaDocumento(Impaginabile& pagina) : pagina_(pagina) {}
    void blocco(const Blocco& blocco) override;

private:
    void testo(const Blocco& blocco);
    Impaginabile& pagina_;
};

// The pages that the layout fills, written out: the layout (Impaginatore) over the number line
// (PagineNumerate), the bytes gathered and handed out in pieces, and what stops them. The braille
// translation and a document in characters each say how a line becomes bytes (riga) and how a
// page's number is written; the rest they share here.
class PagineScritte : public Impaginabile, protected UscitaPagine {
public:
    using Scrivi = std::function<bool(std::string_view)>;

    void rientri(std::size_t primaRiga, std::size_t altre, bool centrato) override {
        impaginatore_.rientri(primaRiga, altre, centrato);
    }
    void rigaVuota() override { impaginatore_.rigaVuota(); }
    void saltoPaginaSeScritta() override { impaginatore_.saltoPaginaSeScritta(); }
    void trattieni(bool si) override { impaginatore_.trattieni(si); }
    // A print page begins here (documents mark them; a text file never does): its number on
    // the number lines of the pages that begin in it, and a separator line where it begins
    // inside a page. `numero` is UTF-8, as the document writes it ("12", "iv").
    void paginaStampa(const std::string& numero) override;

    // Stopped by a fault: errore() says which, or (empty) the bytes were no longer taken.
    bool fermato() const { return fermato_; }
    const std::string& errore() const { return errore_; }
    long long pagine() const { return numeri_.pagine(); }

protected:
    // `trattino` ends a line split inside a word; `separatore` fills the line between print pages.
    PagineScritte(std::size_t celle, std::size_t righe, NumerazionePagine numerazione,
                  PagineNumerate::CelleNumero numero, char32_t trattino, char32_t separatore,
                  Scrivi scrivi);

    // The lines per page settle once the text begins: a print page marked before it gives pages
    // a number line even without the page number.
    void avvia();
    // Whether the number line stopped the pages, taking its reason.
    bool numeriFermi();
    // What of the current line awaits being laid out, before a print page begins.
    virtual void completaRiga() {}
    // The text's end: the last page closed, and no page at all refused.
    void concludi();
    void finePagina() override;
    void svuota(bool sempre);

    Scrivi scrivi_;
    PagineNumerate numeri_;
    Impaginatore impaginatore_;
    bool avviato_ = false;
    std::string uscita_;
    bool fermato_ = false;
    std::string errore_;
};

// The separator line between print pages where a page is written in characters.
inline constexpr char32_t kTrattinoCaratteri = U'-';

// A document in characters of the embosser's code page, for embossers that translate
// themselves: the same layout, a character a cell; CR LF after each line, a form feed after each
// page. A character the page has no code for goes out as "?" and is counted. The number line as
// in braille, its numbers in plain digits (there is no table to write them by), the separator
// line of kTrattinoCaratteri.
class ScrittoreCaratteri : public PagineScritte {
public:
    ScrittoreCaratteri(std::size_t celle, std::size_t righe, const PaginaCodici& codici,
                       Scrivi scrivi, NumerazionePagine numerazione = {});

    void testo(std::u32string_view testo, unsigned enfasi) override;
    void fineRiga() override;
    bool scrivibile(char32_t c) override { return codici_.codice(c) >= 0; }
    void fine();

    const CaratteriSenzaCodice& senzaCodice() const { return senza_; }

private:
    void riga(const RigaBraille& riga) override;
    bool caratteriNumero(std::string_view numero, std::u32string& caratteri, std::string& errore);

    const PaginaCodici& codici_;
    std::u32string pezzo_, riga_;
    CaratteriSenzaCodice senza_;
};

}  // namespace velmarin
