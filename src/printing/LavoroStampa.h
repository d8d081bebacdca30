// The raw print job of the module Modulo1: open the printer named in the printer box, write bytes,
// close, and make the start-up printer current again. The current printer is the program's own
// state; the system's default printer is never changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Messaggi.h"
#include "Spooler.h"

namespace velmarin {

class LavoroStampa {
public:
    LavoroStampa(Spooler& spooler, Messaggi& messaggi);

    // Start-up: StampantePredefinita (and the current printer) from the system's default, asked
    // together with the printer list, which it gives back for the printer box.
    std::vector<std::string> avvio();
    // The same with the spooler's answer already at hand (asked while the window was built).
    std::vector<std::string> avvio(ElencoStampanti elenco);

    // Opens a job on the installed printer whose device name equals testoBox exactly, or on the
    // current printer when none does; the spooler is asked for that one printer, not for the
    // whole list. On failure it has already told the user (the name not recognised, no printer
    // installed, a print server that does not answer), and the caller must not write or close.
    // nomeScelto is the matched name, "" if none.
    bool ApriLavoroStampa(const std::string& testoBox, std::string& nomeScelto);
    // One spooler write with exactly these bytes. After a failed write further writes are
    // skipped; the failure is reported by ChiudiLavoroStampa. False once the job has failed, so
    // that the caller can stop producing bytes nobody takes. Inline, and through the spooler's
    // put area while it has room: a device-ready file makes one call per byte.
    bool ScriviStampante(std::string_view dati) {
        if (!esito_.ok()) return false;
        if (spooler_.accoda(hPrinter_, dati)) return true;
        EsitoSpooler e = spooler_.scrivi(hPrinter_, dati);
        if (!e.ok()) esito_ = std::move(e);
        return esito_.ok();
    }
    // Ends the job and makes the start-up printer current again. True when the spooler took
    // every byte and accepted the document, also when its queue holds the job until someone
    // releases it (the user has been told so). Otherwise the job is cancelled, the user has been
    // told why, and the caller must not claim that anything was sent.
    bool ChiudiLavoroStampa();
    // Cancels the open job for a reason of the caller's (a file that could not be read), tells the
    // user nothing, and makes the start-up printer current again.
    void AnnullaLavoroStampa();

    const std::string& StampantePredefinita() const { return stampantePredefinita_; }
    const std::string& stampanteCorrente() const { return corrente_; }
    // The printer that the last opened job went to (also when the box named none).
    const std::string& stampanteLavoro() const { return stampanteLavoro_; }
    Spooler::Handle hPrinter() const { return hPrinter_; }

private:
    void rendiCorrenteLaPredefinita();
    void segnalaGuasto(const EsitoSpooler& esito);
    void avvisa(const std::string& testo);

    Spooler& spooler_;
    Messaggi& messaggi_;
    std::string stampantePredefinita_;
    std::string corrente_;
    Spooler::Handle hPrinter_ = 0;
    // State of the open job: the printer it went to, and the first failure met.
    std::string stampanteLavoro_;
    EsitoSpooler esito_;
};

}  // namespace velmarin
