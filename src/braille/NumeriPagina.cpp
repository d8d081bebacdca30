#include "NumeriPagina.h"

#include <algorithm>
#include <utility>

namespace velmarin {

PagineNumerate::PagineNumerate(UscitaPagine& uscita, std::size_t celle, std::size_t righe,
                               NumerazionePagine regole, CelleNumero numero, char32_t trattino)
    : uscita_(uscita),
      celle_(celle),
      righe_(std::max<std::size_t>(righe, 1)),
      regole_(regole),
      numero_(std::move(numero)),
      trattino_(trattino) {}

bool PagineNumerate::decidi() {
    if (!decisa_) {
        decisa_ = true;
        conRiga_ = regole_.braille != PosizioneNumero::Nessuna ||
                   (regole_.stampa && !stampa_.empty());
    }
    return conRiga_;
}

std::size_t PagineNumerate::righeDiTesto() {
    if (!decidi()) return righe_;
    if (righe_ < 2) {
        if (errore_.empty())
            errore_ = "con il numero di pagina una pagina ha bisogno di almeno 2 righe: una per "
                      "il numero e una per il testo";
        return 1;
    }
    return righe_ - 1;
}

bool PagineNumerate::paginaStampa(std::string_view dato, std::u32string& separatore) {
    separatore.clear();
    if (fermato()) return false;
    if (!regole_.stampa) return true;
    // A number the document gives is where the count goes on from, when it is one.
    std::string numeroDato;
    if (dato.empty()) {
        numeroDato = std::to_string(++numeroStampa_);
    } else {
        numeroDato = std::string(dato);
        long long n = 0;
        const bool cifre = dato.size() <= 18 && dato.find_first_not_of("0123456789") == std::string_view::npos;
        if (cifre) {
            for (char c : dato) n = n * 10 + (c - '0');
            numeroStampa_ = n;
        } else {
            ++numeroStampa_;
        }
    }
    const std::string_view numero = numeroDato;
    std::u32string celle;
    std::string perche;
    if (!numero_(numero, celle, perche)) {
        errore_ = "il numero della pagina di stampa " + std::string(numero) + " non si può scrivere" +
                  (caratteri_ ? "" : " in braille") + (perche.empty() ? "" : ": " + perche);
        return false;
    }
    if (decisa_) {
        // The text has begun: the new print page is told where it begins, by a line of its own.
        if (celle.size() + kVuoteSeparatore + 1 > celle_) {
            errore_ = "il numero della pagina di stampa " + std::string(numero) +
                      " non entra nella riga che separa le pagine di stampa: servono " +
                      std::to_string(celle.size() + kVuoteSeparatore + 1) + unita() +
                      ", e la riga ne ha " + std::to_string(celle_);
            return false;
        }
        separatore.assign(celle_ - celle.size() - kVuoteSeparatore, trattino_);
        separatore.append(kVuoteSeparatore, kCellaVuota);
        separatore += celle;
    }
    stampa_ = std::move(celle);
    stampaTesto_ = std::string(numero);
    return true;
}

bool PagineNumerate::rigaNumero(std::u32string& riga) {
    riga = regole_.stampa ? stampaPagina_ : std::u32string();
    const long long indice = pagine_;  // of this page in the copy, from 0
    const bool numerata = regole_.braille != PosizioneNumero::Nessuna &&
                          (!regole_.fronteRetro || indice % 2 == 0);
    if (!numerata) {
        if (riga.size() <= celle_) return true;
        errore_ = "il numero della pagina di stampa " + stampaTestoPagina_ +
                  " non entra nella riga di " + std::to_string(celle_) + unita();
        return false;
    }
    const std::string numero = std::to_string(regole_.prima + indice);
    std::u32string destra;
    std::string perche;
    if (!numero_(numero, destra, perche)) {
        errore_ = "il numero di pagina " + numero + " non si può scrivere" +
                  (caratteri_ ? "" : " in braille") + (perche.empty() ? "" : ": " + perche);
        return false;
    }
    const std::size_t serve = riga.size() + kVuoteNumero + destra.size();
    if (serve > celle_) {
        errore_ = "il numero di pagina " + numero + " non entra nella riga di " +
                  std::to_string(celle_) + unita() + ": con " +
                  (caratteri_ ? "i " + std::to_string(kVuoteNumero) + " spazi"
                              : "le " + std::to_string(kVuoteNumero) + " celle vuote") +
                  " che lo precedono" +
                  (riga.empty() ? "" : " e il numero della pagina di stampa " + stampaTestoPagina_) +
                  " ne servono " + std::to_string(serve);
        return false;
    }
    riga.append(celle_ - riga.size() - destra.size(), kCellaVuota);
    riga += destra;
    return true;
}

void PagineNumerate::emettiVuote() {
    // A page the text left empty: no number line, which would stand alone on it.
    for (; vuote_ > 0; --vuote_) {
        uscita_.finePagina();
        ++pagine_;
    }
}

void PagineNumerate::apriPagina() {
    emettiVuote();
    inPagina_ = true;
    righeInPagina_ = 0;
    stampaPagina_ = stampa_;
    stampaTestoPagina_ = stampaTesto_;
    if (!decidi() || regole_.braille == PosizioneNumero::Basso) return;
    if (!rigaNumero(appoggio_)) return;
    RigaBraille r;
    r.celle = appoggio_;
    r.fineParagrafo = true;
    uscita_.riga(r);
}

void PagineNumerate::riga(const RigaBraille& riga) {
    if (fermato()) return;
    if (!inPagina_) apriPagina();
    if (fermato()) return;
    uscita_.riga(riga);
    ++righeInPagina_;
    ++righeTesto_;
}

void PagineNumerate::finePagina() {
    if (fermato()) return;
    if (!inPagina_) {
        ++vuote_;
        return;
    }
    if (decidi() && regole_.braille == PosizioneNumero::Basso) {
        if (!rigaNumero(appoggio_)) return;
        // Down to the last line, where the number stands on every page.
        if (!appoggio_.empty()) {
            RigaBraille vuota;
            vuota.fineParagrafo = true;
            for (std::size_t n = righeInPagina_; n + 1 < righe_; ++n) uscita_.riga(vuota);
            RigaBraille r;
            r.celle = appoggio_;
            r.fineParagrafo = true;
            uscita_.riga(r);
        }
    }
    uscita_.finePagina();
    ++pagine_;
    inPagina_ = false;
}

void PagineNumerate::fine() {
    if (fermato()) return;
    // A job of no text gives no page once pages carry a number line.
    if (righeTesto_ > 0 || !decidi())
        emettiVuote();
    else
        vuote_ = 0;
    // Each copy starts on a right-hand page.
    if (regole_.fronteRetro && pagine_ % 2 != 0) {
        uscita_.finePagina();
        ++pagine_;
    }
}

}  // namespace velmarin
