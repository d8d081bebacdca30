#include "WinMessaggi.h"

#include "TestoPiattaforma.h"

namespace velmarin {

HWND CreaDialogoVuoto(HINSTANCE istanza, DWORD stile, DWORD stileEsteso, HWND proprietario,
                      DLGPROC procedura, LPARAM parametro) {
    ModelloDialogoVuoto modello(stile, stileEsteso);
    return CreateDialogIndirectParamW(istanza, &modello.t, proprietario, procedura, parametro);
}

UINT StileMessaggio(Pulsanti pulsanti, Icona icona) {
    UINT stile = (pulsanti == Pulsanti::OkAnnulla ? MB_OKCANCEL : MB_OK) | MB_DEFBUTTON1;
    if (icona == Icona::Avviso) stile |= MB_ICONWARNING;
    return stile;
}

bool WinMessaggi::mostra(const std::string& testo, const std::string& titolo, Pulsanti pulsanti,
                         Icona icona) {
    UINT stile = StileMessaggio(pulsanti, icona);
    // A box owned by a hidden window would open behind other programs with no taskbar button:
    // before the window is shown, the box stands on its own and comes to the front.
    HWND proprietario = proprietario_ && IsWindowVisible(proprietario_) ? proprietario_ : nullptr;
    if (!proprietario) stile |= MB_SETFOREGROUND | MB_TASKMODAL;
    return MessageBoxW(proprietario, Utf8InUtf16(testo).c_str(), Utf8InUtf16(titolo).c_str(),
                       stile) == IDOK;
}

}  // namespace velmarin
