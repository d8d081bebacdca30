#include "ImpaginaDocumento.h"

namespace velmarin {

void ImpaginaDocumento::testo(const Blocco& blocco) {
    for (const Pezzo& p : blocco.pezzi) traduttore_.testo(p.testo, p.enfasi);
    traduttore_.fineRiga();
}

void ImpaginaDocumento::blocco(const Blocco& b) {
    switch (b.tipo) {
    case TipoBlocco::SaltoPagina:
        traduttore_.saltoPaginaSeScritta();
        return;
    case TipoBlocco::PaginaStampa:
        traduttore_.paginaStampa(b.numero);
        return;
    case TipoBlocco::Titolo:
        traduttore_.rigaVuota();
        // The heading, the blank line after a level-1 one and the first line of its text go
        // on one page.
        if (traduttore_.righeLibere() < (b.livello == 1 ? 3u : 2u))
            traduttore_.saltoPaginaSeScritta();
        if (b.livello == 1)
            traduttore_.rientri(0, 0, true);
        else
            traduttore_.rientri(4, 4, false);
        testo(b);
        if (b.livello == 1) traduttore_.rigaVuota();
        return;
    case TipoBlocco::Paragrafo:
        traduttore_.rientri(2, 0, false);
        testo(b);
        return;
    case TipoBlocco::Voce: {
        const std::size_t margine = 2 * static_cast<std::size_t>(std::max(b.livello, 1) - 1);
        traduttore_.rientri(margine, margine + 2, false);
        std::u32string segno = b.segno;
        // A bullet the table has no cell for is written as the hyphen.
        for (char32_t& c : segno)
            if (c == kPuntoElenco && !traduttore_.tabella().definito(c)) c = U'-';
        if (!segno.empty()) traduttore_.testo(segno + U" ");
        testo(b);
        return;
    }
    }
}

}  // namespace velmarin
