// Message boxes on Windows (MessageBoxW), and the empty-template dialogs of the native windows.
#pragma once

#include <string>
#include <string_view>

#include "Win32.h"

#include "Messaggi.h"
#include "TestoPiattaforma.h"

namespace velmarin {

// An empty dialog template: no menu, class, title or controls; they are made in code at their
// pixel places, which dialog units could not give, and the dialog manager gives Tab, Enter and
// Esc their roles.
struct alignas(DWORD) ModelloDialogoVuoto {
    ModelloDialogoVuoto(DWORD stile, DWORD stileEsteso) {
        t.style = stile;
        t.dwExtendedStyle = stileEsteso;
    }
    DLGTEMPLATE t{};
    WORD menu = 0, classe = 0, titolo = 0;
};

// A modeless dialog from an empty template.
HWND CreaDialogoVuoto(HINSTANCE istanza, DWORD stile, DWORD stileEsteso, HWND proprietario,
                      DLGPROC procedura, LPARAM parametro);

// The MessageBoxW flags for a box: OK or OK/Cancel with OK as the default, warning icon or none.
UINT StileMessaggio(Pulsanti pulsanti, Icona icona);

class WinMessaggi : public Messaggi {
public:
    // The owner may be set later; a box while the owner is hidden (start-up) has none.
    explicit WinMessaggi(HWND proprietario = nullptr) : proprietario_(proprietario) {}
    void impostaProprietario(HWND proprietario) { proprietario_ = proprietario; }

    bool mostra(const std::string& testo, const std::string& titolo, Pulsanti pulsanti,
                Icona icona) override;

private:
    HWND proprietario_;
};

}  // namespace velmarin
