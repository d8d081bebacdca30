// Start of the Windows program: the command line; then either a command run for the console or
// script that started it, or the winspool spooler, the single-instance rule, the native window and
// the commands.
#include "BrailleLouis.h"
#include "FinestraTerminale.h"
#include "FormStampa.h"
#include "IstanzaWin.h"
#include "RigaDiComando.h"
#include "TerminaleSistema.h"
#include "TestoPiattaforma.h"
#include "WinFormStampa.h"
#include "WinSelettoreFile.h"
#include "WinSpooler.h"

#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

// The arguments after the program's name, UTF-8.
std::vector<std::string> argomenti() {
    std::vector<std::string> a;
    int n = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 1; i < n; ++i) a.push_back(velmarin::Utf16InUtf8(argv[i]));
        LocalFree(argv);
    }
    return a;
}

bool valida(DWORD quale) {
    HANDLE h = GetStdHandle(quale);
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

// A program with a window has no console of its own. Started from one, it takes its parent's,
// so that what it writes and the status it ends with reach it; the streams that its starter
// redirected (to a file, a pipe) stay as they are.
void collegaConsole() {
    if (valida(STD_INPUT_HANDLE) && valida(STD_OUTPUT_HANDLE) && valida(STD_ERROR_HANDLE)) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    auto apri = [](const wchar_t* nome) {
        return CreateFileW(nome, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    };
    if (!valida(STD_INPUT_HANDLE)) SetStdHandle(STD_INPUT_HANDLE, apri(L"CONIN$"));
    if (!valida(STD_OUTPUT_HANDLE)) SetStdHandle(STD_OUTPUT_HANDLE, apri(L"CONOUT$"));
    if (!valida(STD_ERROR_HANDLE)) SetStdHandle(STD_ERROR_HANDLE, apri(L"CONOUT$"));
}

int daTerminale(const velmarin::RichiestaRiga& richiesta) {
    collegaConsole();
    velmarin::TerminaleSistema terminale;
    try {
        velmarin::WinSpooler spooler;
        const velmarin::AmbienteApplicazione ambiente = velmarin::ambienteWin();
        velmarin::BrailleLouis braille(velmarin::BrailleLouis::FileCache(ambiente.cartellaCache));
        return velmarin::EseguiRigaDiComando(richiesta, spooler, ambiente, terminale, &braille);
    } catch (...) {
        terminale.scriviErrore("errore imprevisto.\n");
        return velmarin::kUscitaImprevisto;
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE istanza, HINSTANCE, PWSTR, int comando) {
    const velmarin::RichiestaRiga richiesta = velmarin::LeggiRigaDiComando(argomenti());
    if (richiesta.azione != velmarin::RichiestaRiga::Azione::Finestra) return daTerminale(richiesta);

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
        const velmarin::AmbienteApplicazione ambiente = velmarin::ambienteWin();
        // Declared after the window, so that it ends (and its thread with it) before the window.
        velmarin::BrailleLouis braille(velmarin::BrailleLouis::FileCache(ambiente.cartellaCache));
        velmarin::FormStampa form(finestra, spooler, unica, ambiente);
        form.braille = &braille;
        finestra.collega(form);
        if (form.Form_Load()) {
            finestra.visualizza(comando);
            // The tables' metadata read (or their cache) after the window is painted, on a thread
            // of their own; the list is filled when they are ready.
            braille.preparaElenco([&finestra] { finestra.elencoBraillePronto(); });
            // "Open with": each file as if chosen in "Carica File", the window on the screen.
            if (!richiesta.file.empty())
                finestra.dopoVisualizzazione([&] { form.CaricaFileDati(richiesta.file); });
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
