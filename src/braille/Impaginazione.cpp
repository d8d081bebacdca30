#include "Impaginazione.h"

#include <algorithm>
#include <utility>

namespace velmarin {

Impaginatore::Impaginatore(UscitaPagine& uscita, std::size_t celle, std::size_t righe,
                           char32_t trattino)
    : uscita_(uscita),
      celle_(std::max<std::size_t>(celle, 1)),
      righe_(std::max<std::size_t>(righe, 1)),
      trattino_(trattino) {}

void Impaginatore::aggiungi(std::u32string_view celle, const Sillabatore& sillabe) {
    if (celle.empty()) return;
    paragrafoAperto_ = true;
    // Asked only for a word longer than a line, once its cells of this piece are all known,
    // while `sillabe` serves.
    auto dividi = [&](std::size_t fine) {
        if (sillabeChieste_ || parola_.size() <= larghezza()) return;
        sillabeChieste_ = true;
        if (parolaDelPezzo_ && sillabe) sillabe_ = sillabe(inizioParola_, fine);
    };
    std::size_t i = 0;
    while (i < celle.size()) {
        if (celle[i] == kCellaVuota) {
            if (!parola_.empty()) {
                dividi(i);
                piazza();
            }
            ++spazi_;
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < celle.size() && celle[j] != kCellaVuota) ++j;
        if (parola_.empty()) {
            parolaDelPezzo_ = true;
            inizioParola_ = i;
            sillabeChieste_ = false;
            sillabe_.clear();
        }
        parola_.append(celle.substr(i, j - i));
        i = j;
    }
    if (parola_.empty()) return;
    // The word may go on in the next piece. What of it is longer than a line goes out now, so
    // that a text without blanks never gathers in memory.
    dividi(celle.size());
    parolaDelPezzo_ = false;
    if (parola_.size() > larghezza()) {
        liberaRiga();
        spezza();
    }
}

void Impaginatore::liberaRiga() {
    if (!riga_.empty()) {
        emetti(riga_, spazi_, Divisione::Nessuna, false);
        riga_.clear();
    } else {
        // The blanks that began the paragraph: no room for them beside its first word.
        spaziPrima_ += spazi_;
    }
    spazi_ = 0;
}

void Impaginatore::piazza() {
    if (riga_.size() + spazi_ + parola_.size() <= larghezza()) {
        riga_.append(spazi_, kCellaVuota);
        riga_ += parola_;
        spazi_ = 0;
    } else {
        liberaRiga();
        spezza();
        riga_ = parola_;
    }
    parola_.clear();
    sillabe_.clear();
}

void Impaginatore::spezza() {
    while (parola_.size() > larghezza()) {
        // The longest head that ends at a syllable and leaves room for the hyphen cell.
        std::size_t taglio = 0;
        for (std::size_t p : sillabe_)
            if (p >= 1 && p + 1 <= larghezza() && p < parola_.size()) taglio = std::max(taglio, p);
        if (taglio > 0) {
            appoggio_.assign(parola_, 0, taglio);
            appoggio_ += trattino_;
            emetti(appoggio_, 0, Divisione::Sillaba, false);
        } else {
            taglio = larghezza();
            appoggio_.assign(parola_, 0, taglio);
            emetti(appoggio_, 0, Divisione::Taglio, false);
        }
        parola_.erase(0, taglio);
        std::vector<std::size_t> resto;
        for (std::size_t p : sillabe_)
            if (p > taglio) resto.push_back(p - taglio);
        sillabe_ = std::move(resto);
    }
}

void Impaginatore::emetti(std::u32string_view celle, std::size_t spaziDopo, Divisione divisione,
                          bool fine) {
    if (!trattenute_.empty() && !tieni_) rilascia(1);
    // A full page ends only when a line needs the next one: the text's last page ends in fine().
    if (!tieni_ && righeInPagina_ == righe_) chiudiPagina();
    RigaBraille r;
    r.celle = celle;
    r.spaziPrima = spaziPrima_;
    r.spaziDopo = spaziDopo;
    r.divisione = divisione;
    r.fineParagrafo = fine;
    r.rientro = centrato_ ? (celle_ - std::min(celle_, celle.size())) / 2
                          : celle_ - larghezza();
    spaziPrima_ = 0;
    inizioParagrafo_ = false;
    if (tieni_) {
        // Held with what follows: its own copy, since the cells are the layout's buffers.
        trattenute_.push_back({std::u32string(celle), r});
        return;
    }
    ++righeInPagina_;
    uscita_.riga(r);
}

void Impaginatore::rilascia(std::size_t seguenti) {
    std::vector<Trattenuta> righe;
    righe.swap(trattenute_);
    // The held lines and the `seguenti` after them on one page, when a page can hold them.
    if (righeInPagina_ > 0 && righeInPagina_ + righe.size() + seguenti > righe_) chiudiPagina();
    for (Trattenuta& t : righe) {
        if (t.celle.empty() && righeInPagina_ == 0) continue;  // no blank line tops a page
        if (righeInPagina_ == righe_) chiudiPagina();
        t.riga.celle = t.celle;
        ++righeInPagina_;
        uscita_.riga(t.riga);
    }
}

void Impaginatore::trattieni(bool si) {
    if (paragrafoAperto_ && !si) fineParagrafo();
    tieni_ = si;
}

void Impaginatore::chiudiPagina() {
    uscita_.finePagina();
    ++pagine_;
    righeInPagina_ = 0;
}

void Impaginatore::fineParagrafo() {
    if (!parola_.empty()) piazza();
    emetti(riga_, spazi_, Divisione::Nessuna, true);
    riga_.clear();
    spazi_ = 0;
    inizioParagrafo_ = true;
    paragrafoAperto_ = false;
    primaRiga_ = altre_ = 0;
    centrato_ = false;
}

void Impaginatore::saltoPagina() {
    if (paragrafoAperto_) fineParagrafo();
    tieni_ = false;
    rilascia(0);
    chiudiPagina();
}

void Impaginatore::chiudiRiga() {
    if (!parola_.empty()) piazza();
    if (!riga_.empty()) {
        emetti(riga_, spazi_, Divisione::Nessuna, false);
        riga_.clear();
        spazi_ = 0;
    }
}

bool Impaginatore::interrompi(std::u32string_view riga) {
    chiudiRiga();
    if (righeInPagina_ == 0 || righeInPagina_ == righe_) return false;
    // The blanks still to begin the paragraph are its own, not the separator's.
    const std::size_t spaziPrima = std::exchange(spaziPrima_, 0);
    const bool inizio = inizioParagrafo_;
    emetti(riga, 0, Divisione::Nessuna, false);
    spaziPrima_ = spaziPrima;
    inizioParagrafo_ = inizio;
    return true;
}

void Impaginatore::fine() {
    if (paragrafoAperto_) fineParagrafo();
    tieni_ = false;
    rilascia(0);
    if (righeInPagina_ > 0 || pagine_ == 0) chiudiPagina();
}


std::size_t Impaginatore::larghezza() const {
    // At least 2 cells stay for the text, whatever the indent.
    const std::size_t rientro = centrato_ ? 0 : inizioParagrafo_ ? primaRiga_ : altre_;
    return celle_ - std::min(rientro, celle_ > 2 ? celle_ - 2 : 0);
}

void Impaginatore::rientri(std::size_t primaRiga, std::size_t altre, bool centrato) {
    primaRiga_ = primaRiga;
    altre_ = altre;
    centrato_ = centrato;
}

void Impaginatore::rigaVuota() {
    if (paragrafoAperto_) fineParagrafo();
    if (trattenute_.empty() && (righeInPagina_ == 0 || righeInPagina_ == righe_)) return;
    emetti(std::u32string_view(), 0, Divisione::Nessuna, true);
    inizioParagrafo_ = true;
}

void Impaginatore::saltoPaginaSeScritta() {
    if (paragrafoAperto_) fineParagrafo();
    tieni_ = false;
    rilascia(0);
    if (righeInPagina_ > 0) chiudiPagina();
}

}  // namespace velmarin
