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
        if (sillabeChieste_ || parola_.size() <= celle_) return;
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
    if (parola_.size() > celle_) {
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
    if (riga_.size() + spazi_ + parola_.size() <= celle_) {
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
    while (parola_.size() > celle_) {
        // The longest head that ends at a syllable and leaves room for the hyphen cell.
        std::size_t taglio = 0;
        for (std::size_t p : sillabe_)
            if (p >= 1 && p + 1 <= celle_ && p < parola_.size()) taglio = std::max(taglio, p);
        if (taglio > 0) {
            appoggio_.assign(parola_, 0, taglio);
            appoggio_ += trattino_;
            emetti(appoggio_, 0, Divisione::Sillaba, false);
        } else {
            taglio = celle_;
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
    // A full page ends only when a line needs the next one: the text's last page ends in fine().
    if (righeInPagina_ == righe_) chiudiPagina();
    RigaBraille r;
    r.celle = celle;
    r.spaziPrima = spaziPrima_;
    r.spaziDopo = spaziDopo;
    r.divisione = divisione;
    r.fineParagrafo = fine;
    spaziPrima_ = 0;
    inizioParagrafo_ = false;
    ++righeInPagina_;
    uscita_.riga(r);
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
}

void Impaginatore::saltoPagina() {
    if (paragrafoAperto_) fineParagrafo();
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
    if (righeInPagina_ > 0 || pagine_ == 0) chiudiPagina();
}

}  // namespace velmarin
