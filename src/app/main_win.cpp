// Start of the Windows program: the winspool spooler, the single-instance rule, the native window
// and the commands.
#include "WinFormStampa.h"
#include "FormStampa.h"
#include "IstanzaWin.h"
#include "WinSelettoreFile.h"
#include "WinSpooler.h"

#include <objbase.h>

int WINAPI wWinMain(HINSTANCE istanza, HINSTANCE, PWSTR, int comando) {
    // Twips become pixels at the screen's real resolution, not at a scaled 96 DPI: the
    // executable's manifest makes the process DPI-aware (per monitor where the system can).
    // The open-file chooser hosts shell parts, and the accessibility annotations are COM objects.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    int esito = 0;
    {
        velmarin::WinSpooler spooler;
        velmarin::IstanzaWin unica;
        velmarin::WinSelettoreFile selettore;
        velmarin::WinFormStampa finestra(istanza);
        finestra.impostaSelettore(&selettore);
        velmarin::FormStampa form(finestra, spooler, unica, velmarin::ambienteWin());
        finestra.collega(form);
        if (form.Form_Load()) {
            finestra.visualizza(comando);
            esito = finestra.cicloMessaggi();
        }
    }

    if (SUCCEEDED(com)) CoUninitialize();
    return esito;
}
