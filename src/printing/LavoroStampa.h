// The raw print job of the module Modulo1: open the printer named in the printer box, write bytes,
// close, and make the start-up printer current again. The current printer is the program's own
// state; the system's default printer is never changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Messaggi.h"
#include "Spooler.h"

namespace velmarin {

// Told while the jobs of a command are followed, and asked whether to go on waiting.
class AttesaConsegna {
public:
    virtual ~AttesaConsegna() = default;
    // Between two looks at the jobs sent to `stampante`: lets the window's events through. False
    // once the user has asked to stop waiting (the jobs stay where they are).
    virtual bool attendi(const std::string& stampante) = 0;
};

// How long, at most, the jobs of a command are followed once the last one has been handed over.
inline constexpr std::chrono::milliseconds kAttesaConsegna{5000};

// What following the jobs of a command found.
struct EsitoConsegna {
    enum class Esito {
        Arrivati,     // every job is at its device
        InCoda,       // every job was handed over, and some still waits in its queue (or held)
        NonArrivati,  // some job did not reach the device, or stands stopped: told in a box
    };
    Esito esito = Esito::Arrivati;
    // For InCoda: the first words of the summary, which queue holds how many jobs and why (a
    // line for each kind of wait).
    std::string inCoda;
};

// Why a job could not begin when the spooler could not be asked (the print server down or
// silent), and when no printer is installed: what stands in the way, that nothing was printed,
// and the next step.
// `nonStampato`, when given, says what was not printed in place of "nothing" (some copies of the
// file went out before).
std::string MessaggioSpoolerMuto(const EsitoSpooler& esito, const std::string& nonStampato = {});
std::string MessaggioNessunaStampante(const Spooler& spooler, const std::string& nonStampato = {});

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
    // releases it (SeguiLavori tells that). Otherwise the job is cancelled, the user has been
    // told why, and the caller must not claim that anything was sent.
    bool ChiudiLavoroStampa();
    // Cancels the open job for a reason of the caller's (a file that could not be read), tells the
    // user nothing, and makes the start-up printer current again.
    void AnnullaLavoroStampa();

    // Follows the jobs handed over since the last call (or DimenticaLavori) until each has reached
    // its device or stopped for good, for attesaConsegna at most (each is looked at once at
    // least; a held job is known held from its end), then forgets them. A job that did not reach
    // its printer, or stands stopped in its queue, is told in one warning box (with those that
    // still wait): NonArrivati. Otherwise jobs still waiting, or held, give InCoda and the lines
    // that open the summary. No job is ever withdrawn here: one that waits may still print.
    EsitoConsegna SeguiLavori(AttesaConsegna* attesa = nullptr);
    // Forgets the jobs handed over so far without following them.
    void DimenticaLavori() { consegnati_.clear(); }
    std::chrono::milliseconds attesaConsegna = kAttesaConsegna;
    // What a failure's box says was not printed: empty for "nothing"; a caller that has sent some
    // copies of a file already names the copy that failed ("La copia 3 non è stata stampata.").
    std::string nonStampato;
    // The box names an installed printer exactly (the command line checked it): one that is gone
    // when a job begins is told as such, and nothing goes to the current printer in its place.
    bool nomeEsatto = false;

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
    // The jobs handed over and not yet followed.
    struct Consegnato {
        std::string stampante;
        std::uint32_t id = 0;
        // Why the queue holds it, when it said so at the job's end: it is not asked again.
        std::string trattenuto;
    };
    std::vector<Consegnato> consegnati_;
};

}  // namespace velmarin
