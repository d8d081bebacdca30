// The box of long work as a native Win32 dialog: a text, a progress bar and "Annulla". While it is
// open its owner is disabled, which is what modal means on Windows, and annullato() runs the
// waiting messages, the box's own through the dialog keyboard (Esc, Enter, Space answer Annulla).
#pragma once

#include "Win32.h"

#include <string>

#include "Avanzamento.h"

namespace velmarin {

class WinAvanzamento : public Avanzamento {
public:
    enum Id : int { IdTesto = 200, IdBarra, IdAnnulla = IDCANCEL };

    WinAvanzamento(HINSTANCE istanza, HWND proprietario, HFONT carattere);
    ~WinAvanzamento() override;
    WinAvanzamento(const WinAvanzamento&) = delete;
    WinAvanzamento& operator=(const WinAvanzamento&) = delete;

    void apri(const std::string& titolo, const std::string& testo, int percento) override;
    void aggiorna(const std::string& testo, int percento) override;
    bool annullato() override;
    void chiudi() override;

    // The open box, for tests; null when none is shown.
    HWND hwnd() const { return hwnd_; }

private:
    static INT_PTR CALLBACK procedura(HWND hwnd, UINT messaggio, WPARAM w, LPARAM l);
    void imposta(const std::string& testo, int percento);
    // Sizes the label to the whole of `testo`, and the box to what it holds.
    void disponi(const std::wstring& testo);

    HINSTANCE istanza_;
    HWND proprietario_;
    HFONT carattere_;
    HWND hwnd_ = nullptr;
    int dpi_ = 96;
    bool annullato_ = false;
    ULONGLONG ultimiMessaggi_ = 0;
};

}  // namespace velmarin
