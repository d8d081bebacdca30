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
    // Start-up and the commands tell their own failures; this is for what fails around them,
    // which must not end the program unsaid.
    try {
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
    } catch (...) {
        MessageBoxW(nullptr, L"Velmarin non può continuare per un errore imprevisto.", L"Avviso",
                    MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
        esito = 1;
    }

    if (SUCCEEDED(com)) CoUninitialize();
    return esito;
}
