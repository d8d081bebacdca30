// The main window's commands and start-up, written once against the window seam so that every
// window (Qt, Win32, the tests' double) binds the same handlers.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Finestra.h"
#include "Istanza.h"
#include "LavoroStampa.h"
#include "Spooler.h"

namespace velmarin {

struct AmbienteApplicazione {
    std::string cartellaApplicazione;  // the folder of the executable, as the platform reports it
    std::string cartellaUtente;        // the user's own configuration folder for Velmarin
};

class FormStampa {
public:
    FormStampa(Finestra& finestra, Spooler& spooler, Istanza& istanza, AmbienteApplicazione ambiente);
    ~FormStampa();

    // The Load event. False when the program must end without showing the window. Like the
    // commands, it lets no exception out: whatever goes wrong is told in a box.
    bool Form_Load();
    void CmdChiudi_Click();
    void CmdStampa_Click();
    void cmdCaricaFile_Click();

    // Run-time state of the window.
    std::string DefaultPath;
    std::string AppDir;
    std::int16_t CopiaCorrente = 0;

    // How long a send runs before its progress box shows, and how often the box's text may
    // change (a screen reader reads it out).
    std::chrono::milliseconds ritardoAvanzamento{1000};
    std::chrono::milliseconds intervalloAvanzamento{250};
    // Where start-up takes the printer list and the default from when set (an answer asked
    // ahead, AvvioAnticipato); otherwise the spooler is asked at that step.
    std::function<ElencoStampanti()> elencoAvvio;

    LavoroStampa& Modulo1() { return lavoro_; }
    // Where "Chiudi" writes the settings.
    const std::string& percorsoImpostazioni() const { return percorsoScrittura_; }

private:
    class MessaggiComando;
    class AvanzamentoCopie;

    bool avvio();
    void leggiImpostazioni();
    void chiudi();
    void stampaTabella();
    void caricaFile();
    template <class Comando>
    void protetto(Comando comando);
    void erroreImprevisto(const char* motivo);

    bool avvisa(const std::string& testo);
    bool confermaStampanteAccesa();

    Finestra& finestra_;
    Istanza& istanza_;
    AmbienteApplicazione ambiente_;
    // Every box of a command goes through here: an open progress box is closed first.
    std::unique_ptr<MessaggiComando> messaggi_;
    LavoroStampa lavoro_;
    Spooler& spooler_;
    std::string percorsoScrittura_;
};

}  // namespace velmarin
