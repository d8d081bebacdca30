// The main window's commands and start-up, written once against the window seam so that every
// window (Qt, Win32, the tests' double) binds the same handlers.
#pragma once

#include <cstdint>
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

    // The Load event. False when the program must end without showing the window.
    bool Form_Load();
    void CmdChiudi_Click();
    void CmdStampa_Click();
    void cmdCaricaFile_Click();

    // Run-time state of the window.
    std::string DefaultPath;
    std::string AppDir;
    std::int16_t CopiaCorrente = 0;

    LavoroStampa& Modulo1() { return lavoro_; }
    const std::string& percorsoImpostazioni() const { return percorsoImpostazioni_; }

private:
    bool avvisa(const std::string& testo);
    bool confermaStampanteAccesa();

    Finestra& finestra_;
    Istanza& istanza_;
    AmbienteApplicazione ambiente_;
    LavoroStampa lavoro_;
    Spooler& spooler_;
    std::string percorsoImpostazioni_;
};

}  // namespace velmarin
