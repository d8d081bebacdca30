// The small modal box of the guided recognition of the embosser's code on Windows: the warning
// about the last answer (when there is one), the question, the line where the answer is typed,
// OK (Enter) and Annulla (Esc). The question is the static text just before the line, which is
// what screen readers name an edit box after; where the system takes annotations, the line's name
// also says the warning first.
#pragma once

#include <optional>
#include <string>

#include "Win32.h"

namespace velmarin {

class WinDomandaCella {
public:
    enum Id : int { IdAvvisoCella = 300, IdTestoDomanda, IdRispostaCella, IdOk = IDOK,
                    IdAnnulla = IDCANCEL };

    // The box in `carattere` at `dpi` (the owner's), owned by `proprietario`, which it disables
    // while it is open.
    WinDomandaCella(HINSTANCE istanza, HWND proprietario, HFONT carattere, int dpi);

    // Shows the box until it is answered: the line typed, or nullopt for Annulla, Esc or the
    // close box.
    std::optional<std::string> chiedi(const std::string& domanda, const std::string& avviso);

private:
    static INT_PTR CALLBACK procedura(HWND hwnd, UINT messaggio, WPARAM w, LPARAM l);
    void prepara(HWND hwnd);

    HINSTANCE istanza_;
    HWND proprietario_;
    HFONT carattere_;
    int dpi_;
    std::wstring domanda_, avviso_;
    std::string risposta_;
    void* annotazioni_ = nullptr;
};

}  // namespace velmarin
