#include "ImpaginaDocumento.h"

#include <algorithm>
#include <utility>

namespace velmarin {

void ImpaginaDocumento::testo(const Blocco& blocco) {
    for (const Pezzo& p : blocco.pezzi) pagina_.testo(p.testo, p.enfasi);
    pagina_.fineRiga();
}

void ImpaginaDocumento::blocco(const Blocco& b) {
    switch (b.tipo) {
    case TipoBlocco::SaltoPagina:
        pagina_.saltoPaginaSeScritta();
        return;
    case TipoBlocco::PaginaStampa:
        pagina_.paginaStampa(b.numero);
        return;
    case TipoBlocco::Titolo:
        pagina_.rigaVuota();
        // The heading, the blank line after a level-1 one and the first line of its text go
        // on one page.
        pagina_.trattieni(true);
        if (b.livello == 1)
            pagina_.rientri(0, 0, true);
        else
            pagina_.rientri(4, 4, false);
        testo(b);
        if (b.livello == 1) pagina_.rigaVuota();
        pagina_.trattieni(false);
        return;
    case TipoBlocco::Paragrafo:
        pagina_.rientri(2, 0, false);
        testo(b);
        return;
    case TipoBlocco::Voce: {
        const std::size_t margine = 2 * static_cast<std::size_t>(std::max(b.livello, 1) - 1);
        pagina_.rientri(margine, margine + 2, false);
        std::u32string segno = b.segno;
        // A bullet the table has no cell for is written as the hyphen.
        for (char32_t& c : segno)
            if (c == kPuntoElenco && !pagina_.scrivibile(c)) c = U'-';
        if (!segno.empty()) pagina_.testo(segno + U" ", kNessunaEnfasi);
        testo(b);
        return;
    }
    }
}

PagineScritte::PagineScritte(std::size_t celle, std::size_t righe, NumerazionePagine numerazione,
                             PagineNumerate::CelleNumero numero, char32_t trattino,
                             char32_t separatore, Scrivi scrivi)
    : scrivi_(std::move(scrivi)),
      numeri_(*this, celle, righe, numerazione, std::move(numero), separatore),
      impaginatore_(numeri_, celle, righe, trattino) {}

void PagineScritte::avvia() {
    if (avviato_) return;
    avviato_ = true;
    impaginatore_.impostaRighe(numeri_.righeDiTesto());
    numeriFermi();
}

bool PagineScritte::numeriFermi() {
    if (!fermato_ && numeri_.fermato()) {
        errore_ = numeri_.errore();
        fermato_ = true;
    }
    return fermato_;
}

void PagineScritte::paginaStampa(const std::string& numero) {
    if (fermato_ || !numeri_.pagineStampa()) return;
    // What of the line came before the mark is laid out first, in the print page before.
    if (avviato_) {
        completaRiga();
        if (fermato_) return;
        impaginatore_.chiudiRiga();
        if (numeriFermi()) return;
    }
    std::u32string separatore;
    if (!numeri_.paginaStampa(numero, separatore)) {
        numeriFermi();
        return;
    }
    if (!separatore.empty()) impaginatore_.interrompi(separatore);
    if (!numeriFermi()) svuota(false);
}

void PagineScritte::concludi() {
    if (fermato_) return;
    avvia();
    if (fermato_) return;
    impaginatore_.fine();
    numeri_.fine();
    if (numeriFermi()) return;
    // No page at all (a number line never stands alone): an empty job would tell the user that
    // something was embossed.
    if (numeri_.pagine() == 0) {
        errore_ = "non ha testo, e una pagina non porta il solo numero: non c'è nessuna pagina "
                  "da stampare";
        fermato_ = true;
        return;
    }
    svuota(true);
}

void PagineScritte::finePagina() {
    if (fermato_) return;
    uscita_ += '\f';
}

void PagineScritte::svuota(bool sempre) {
    if (fermato_ || uscita_.empty() || (!sempre && uscita_.size() < 64 * 1024)) return;
    if (!scrivi_(uscita_)) fermato_ = true;
    uscita_.clear();
}

ScrittoreCaratteri::ScrittoreCaratteri(std::size_t celle, std::size_t righe,
                                       const PaginaCodici& codici, Scrivi scrivi,
                                       NumerazionePagine numerazione)
    : PagineScritte(celle, righe, numerazione,
                    [this](std::string_view numero, std::u32string& caratteri, std::string& errore) {
                        return caratteriNumero(numero, caratteri, errore);
                    },
                    U'-', kTrattinoCaratteri, std::move(scrivi)),
      codici_(codici) {
    numeri_.scrittaInCaratteri();
}

// A number as it stands (the page numbers are digits; a print page's as the document writes
// it), without the blanks and the characters the code page cannot write.
bool ScrittoreCaratteri::caratteriNumero(std::string_view numero, std::u32string& caratteri,
                                         std::string& errore) {
    caratteri.clear();
    for (char32_t cp : Utf8InCaratteri(numero))
        if (cp > U' ' && codici_.codice(cp) >= 0) caratteri += cp;
    if (caratteri.empty()) {
        errore = "la code page " + std::to_string(codici_.numero()) + " non ha i suoi caratteri";
        return false;
    }
    return true;
}

void ScrittoreCaratteri::testo(std::u32string_view testo, unsigned) {
    if (fermato_) return;
    avvia();
    if (fermato_) return;
    // The layout breaks lines at its blank cell: a space is one.
    pezzo_.assign(testo);
    for (char32_t& c : pezzo_)
        if (c == U' ') c = kCellaVuota;
    impaginatore_.aggiungi(pezzo_);
}

void ScrittoreCaratteri::fineRiga() {
    if (fermato_) return;
    avvia();
    if (fermato_) return;
    impaginatore_.fineParagrafo();
    if (!numeriFermi()) svuota(false);
}

void ScrittoreCaratteri::fine() { concludi(); }

void ScrittoreCaratteri::riga(const RigaBraille& riga) {
    if (fermato_) return;
    riga_.assign(riga.rientro, U' ');
    riga_ += riga.celle;
    std::replace(riga_.begin(), riga_.end(), kCellaVuota, U' ');
    codici_.codifica(riga_, uscita_, senza_);
    uscita_ += "\r\n";
}

}  // namespace velmarin
