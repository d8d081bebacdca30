#include "LavoroStampa.h"

#include "Versione.h"

namespace velmarin {

namespace {
const char* const kNonRiconosciuta = "The Printer Name you typed wasn't recognized.";
const char* const kNomeDocumento = "Tabella Braille su ";
}  // namespace

LavoroStampa::LavoroStampa(Spooler& spooler, Messaggi& messaggi)
    : spooler_(spooler), messaggi_(messaggi) {}

std::vector<std::string> LavoroStampa::avvio() { return avvio(spooler_.elencoConPredefinita()); }

std::vector<std::string> LavoroStampa::avvio(ElencoStampanti elenco) {
    stampantePredefinita_ = elenco.predefinita;
    corrente_ = stampantePredefinita_;
    return std::move(elenco.nomi);
}

bool LavoroStampa::ApriLavoroStampa(const std::string& testoBox, std::string& nomeScelto) {
    nomeScelto.clear();
    // The spooler could not be asked: what stands in the way is told, not an unknown name.
    auto nonSiPuoChiedere = [this](const EsitoSpooler& esito) {
        avvisa("Impossibile stampare: " + esito.motivo + ".\r\nNon è stato stampato nulla.");
        return false;
    };
    // No device name is empty: an empty box matches nothing, and nothing need be asked.
    if (!testoBox.empty()) {
        const Ricerca r = spooler_.cerca(testoBox);
        if (!r.esito.ok()) return nonSiPuoChiedere(r.esito);
        if (r.installata) {
            corrente_ = testoBox;
            nomeScelto = testoBox;
        }
    }
    hPrinter_ = corrente_.empty() ? 0 : spooler_.apri(corrente_);
    if (hPrinter_ == 0) {
        // The quoted message is for a name that matches no printer while there are printers.
        const Ricerca qualcuna = spooler_.almenoUna();
        if (!qualcuna.esito.ok()) return nonSiPuoChiedere(qualcuna.esito);
        if (!qualcuna.installata)
            avvisa("Non è installata nessuna stampante: non è stato stampato nulla.\r\n"
                   "Installare la stampante e riprovare.");
        else
            messaggi_.mostra(kNonRiconosciuta, versione::kNomeProdotto, Pulsanti::Ok, Icona::Nessuna);
        return false;
    }
    stampanteLavoro_ = corrente_;
    esito_ = spooler_.iniziaDocumento(hPrinter_, kNomeDocumento + nomeScelto);
    if (!esito_.ok()) {
        // Nothing was started: say why now, so that the caller neither writes nor reports.
        segnalaGuasto(esito_);
        spooler_.chiudi(hPrinter_);
        rendiCorrenteLaPredefinita();
        return false;
    }
    return true;
}

bool LavoroStampa::ChiudiLavoroStampa() {
    if (esito_.ok()) esito_ = spooler_.terminaDocumento(hPrinter_);
    if (esito_.stato == EsitoSpooler::Stato::InAttesaDiRilascio) {
        // The queue keeps every job until someone releases it: the job is there, whole, and
        // stays; only its printing waits.
        avvisa("Il lavoro è nella coda della stampante " + stampanteLavoro_ +
               ", che trattiene i lavori finché non vengono rilasciati: sarà stampato solo "
               "quando qualcuno lo rilascerà dalla coda.");
        esito_ = EsitoSpooler::riuscito();
    }
    const bool accettato = esito_.ok();
    if (!accettato) {
        // A paused queue would hold the job and print it unattended later: withdraw it too.
        spooler_.annullaDocumento(hPrinter_);
        segnalaGuasto(esito_);
    }
    spooler_.chiudi(hPrinter_);
    rendiCorrenteLaPredefinita();
    return accettato;
}

void LavoroStampa::AnnullaLavoroStampa() {
    spooler_.annullaDocumento(hPrinter_);
    spooler_.chiudi(hPrinter_);
    rendiCorrenteLaPredefinita();
}

void LavoroStampa::rendiCorrenteLaPredefinita() {
    // Asked only when it would change anything. When the start-up printer is gone, the printer
    // of the job stays current.
    if (corrente_ == stampantePredefinita_) return;
    if (spooler_.cerca(stampantePredefinita_).installata) corrente_ = stampantePredefinita_;
}

void LavoroStampa::avvisa(const std::string& testo) {
    messaggi_.mostra(testo, "Avviso", Pulsanti::Ok, Icona::Avviso);
}

void LavoroStampa::segnalaGuasto(const EsitoSpooler& esito) {
    std::string testo;
    if (esito.stato == EsitoSpooler::Stato::CodaInPausa) {
        testo = "La coda della stampante " + stampanteLavoro_ +
                " è in pausa: il lavoro è stato annullato e non è stato stampato nulla.\r\n"
                "Riattivare la coda e riprovare.";
    } else {
        testo = "La stampante " + stampanteLavoro_ + " non ha accettato il lavoro di stampa";
        if (!esito.motivo.empty()) testo += ": " + esito.motivo;
        testo += ".\r\nIl lavoro è stato annullato.";
    }
    avvisa(testo);
}

}  // namespace velmarin
