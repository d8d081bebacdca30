// Message boxes on Windows (MessageBoxW), and the UTF-8 <-> UTF-16 conversions of the window's edge.
#pragma once

#include <string>
#include <string_view>

#include "Win32.h"

#include "Messaggi.h"

namespace velmarin {

// Invalid UTF-8 becomes U+FFFD; NULs inside the text are kept.
std::wstring Utf8InUtf16(std::string_view utf8);
std::string Utf16InUtf8(std::wstring_view utf16);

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
