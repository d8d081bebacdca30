#include "AvvioAnticipato.h"

#include <exception>

namespace velmarin {

AvvioAnticipato::AvvioAnticipato(Istanza& istanza, Spooler& spooler) : istanza_(istanza) {
    filo_ = std::thread([this, &istanza, &spooler] {
        EsitoIstanza esito = EsitoIstanza::Errore;
        try {
            esito = istanza.acquisisci();
        } catch (...) {
            esitoPromesso_.set_exception(std::current_exception());
            // Start-up ends at its first step: nobody asks for the list.
            elencoPromesso_.set_value({});
            return;
        }
        esitoPromesso_.set_value(esito);
        // A second instance asks the print server nothing: it is refused before anything else.
        if (esito == EsitoIstanza::GiaInEsecuzione) {
            elencoPromesso_.set_value({});
            return;
        }
        try {
            elencoPromesso_.set_value(spooler.elencoConPredefinita());
        } catch (...) {
            elencoPromesso_.set_exception(std::current_exception());
        }
    });
}

AvvioAnticipato::~AvvioAnticipato() { filo_.join(); }

EsitoIstanza AvvioAnticipato::acquisisci() {
    if (esitoPreso_) return istanza_.acquisisci();
    esitoPreso_ = true;
    return esito_.get();
}

std::string AvvioAnticipato::motivo() const {
    // The reason is the thread's to write until its claim is in.
    esito_.wait();
    return istanza_.motivo();
}

ElencoStampanti AvvioAnticipato::elenco() { return elenco_.get(); }

}  // namespace velmarin
