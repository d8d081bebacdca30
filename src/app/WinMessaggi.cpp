#include "WinMessaggi.h"

namespace velmarin {

std::wstring Utf8InUtf16(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                      nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

std::string Utf16InUtf8(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), s.data(), n,
                        nullptr, nullptr);
    return s;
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
