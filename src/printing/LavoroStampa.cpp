#include "LavoroStampa.h"

#include "Versione.h"

namespace velmarin {

namespace {
const char* const kNonRiconosciuta = "The Printer Name you typed wasn't recognized.";
const char* const kNomeDocumento = "Tabella Braille su ";
}  // namespace

LavoroStampa::LavoroStampa(Spooler& spooler, Messaggi& messaggi)
    : spooler_(spooler), messaggi_(messaggi) {}

void LavoroStampa::avvio() {
    stampantePredefinita_ = spooler_.predefinita();
    corrente_ = stampantePredefinita_;
}

bool LavoroStampa::ApriLavoroStampa(const std::string& testoBox, std::string& nomeScelto) {
    nomeScelto.clear();
    // Every printer is visited: with two equal names the later one wins.
    for (const auto& nome : spooler_.stampanti()) {
        if (nome == testoBox) {
            corrente_ = nome;
            nomeScelto = nome;
        }
    }
    hPrinter_ = corrente_.empty() ? 0 : spooler_.apri(corrente_);
    if (hPrinter_ == 0) {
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

bool LavoroStampa::ScriviStampante(std::string_view dati) {
    if (esito_.ok()) esito_ = spooler_.scrivi(hPrinter_, dati);
    return esito_.ok();
}

bool LavoroStampa::ChiudiLavoroStampa() {
    if (esito_.ok()) esito_ = spooler_.terminaDocumento(hPrinter_);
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
    // When the start-up printer is gone, the printer of the job stays current.
    for (const auto& nome : spooler_.stampanti())
        if (nome == stampantePredefinita_) corrente_ = nome;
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
    messaggi_.mostra(testo, "Avviso", Pulsanti::Ok, Icona::Avviso);
}

}  // namespace velmarin
