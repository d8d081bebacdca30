#include "WinDomandaCella.h"

#include <oleacc.h>

#include <algorithm>
#include <cmath>

#include "RiconoscimentoCodice.h"
#include "TestoPiattaforma.h"
#include "WinFormStampa.h"
#include "WinMessaggi.h"

namespace velmarin {

namespace {

constexpr DWORD kStile = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPSIBLINGS;
constexpr DWORD kStileEsteso = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
// As the Qt box: the answer is a few dot numbers, any longer line is a mistake.
constexpr int kLunghezzaRisposta = 256;

int scala(int pixel96, int dpi) { return static_cast<int>(std::lround(pixel96 * dpi / 96.0)); }

std::wstring testoDi(HWND h) {
    std::wstring t(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    t.resize(static_cast<std::size_t>(GetWindowTextW(h, t.data(), static_cast<int>(t.size()))));
    return t;
}

}  // namespace

WinDomandaCella::WinDomandaCella(HINSTANCE istanza, HWND proprietario, HFONT carattere, int dpi)
    : istanza_(istanza), proprietario_(proprietario), carattere_(carattere), dpi_(dpi) {}

std::optional<std::string> WinDomandaCella::chiedi(const std::string& domanda,
                                                   const std::string& avviso) {
    domanda_ = Utf8InUtf16(domanda);
    avviso_ = Utf8InUtf16(avviso);
    risposta_.clear();
    // The controls in the owner's font; the dialog manager's modal loop gives Enter to OK and Esc
    // to Annulla.
    ModelloDialogoVuoto modello(kStile, kStileEsteso);
    const INT_PTR esito = DialogBoxIndirectParamW(istanza_, &modello.t, proprietario_,
                                                  &WinDomandaCella::procedura,
                                                  reinterpret_cast<LPARAM>(this));
    if (esito != IdOk) return std::nullopt;
    return risposta_;
}

INT_PTR CALLBACK WinDomandaCella::procedura(HWND hwnd, UINT messaggio, WPARAM w, LPARAM l) {
    if (messaggio == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, l);
        auto* self = reinterpret_cast<WinDomandaCella*>(l);
        self->prepara(hwnd);
        // The answer line takes the focus, so that the question is heard with it.
        SetFocus(GetDlgItem(hwnd, IdRispostaCella));
        return FALSE;
    }
    auto* self = reinterpret_cast<WinDomandaCella*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!self) return FALSE;
    switch (messaggio) {
    case WM_COMMAND:
        // The buttons, and Enter and Esc through the dialog manager; the close box sends
        // IDCANCEL too.
        if (LOWORD(w) == IdOk) {
            self->risposta_ = Utf16InUtf8(testoDi(GetDlgItem(hwnd, IdRispostaCella)));
            EndDialog(hwnd, IdOk);
            return TRUE;
        }
        if (LOWORD(w) == IdAnnulla) {
            EndDialog(hwnd, IdAnnulla);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        if (auto* servizi = static_cast<IAccPropServices*>(self->annotazioni_)) {
            MSAAPROPID annotata[] = {kNomeAccessibile};
            servizi->ClearHwndProps(GetDlgItem(hwnd, IdRispostaCella),
                                    static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, annotata, 1);
            servizi->Release();
            self->annotazioni_ = nullptr;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void WinDomandaCella::prepara(HWND hwnd) {
    SetWindowTextW(hwnd, Utf8InUtf16(kTitoloRiconoscimento).c_str());
    HFONT carattere = carattere_ ? carattere_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    auto crea = [&](const wchar_t* classe, const wchar_t* testo, DWORD stile, DWORD stileEsteso,
                    int id) {
        HWND c = CreateWindowExW(stileEsteso, classe, testo, WS_CHILD | WS_VISIBLE | stile, 0, 0, 0,
                                 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 istanza_, nullptr);
        if (c) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(carattere), FALSE);
        return c;
    };
    // Creation order is the tab order and the reading order: the warning, the question (the
    // static text just before the line names it), the line, OK, Annulla. Texts are shown as
    // typed: an answer quoted in the warning may hold an ampersand.
    HWND avviso = avviso_.empty()
                      ? nullptr
                      : crea(L"STATIC", avviso_.c_str(), SS_LEFT | SS_NOPREFIX, 0, IdAvvisoCella);
    HWND domanda = crea(L"STATIC", domanda_.c_str(), SS_LEFT | SS_NOPREFIX, 0, IdTestoDomanda);
    HWND riga = crea(L"EDIT", L"", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                     IdRispostaCella);
    SendMessageW(riga, EM_SETLIMITTEXT, kLunghezzaRisposta, 0);
    HWND ok = crea(L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, IdOk);
    HWND annulla = crea(L"BUTTON", L"Annulla", WS_TABSTOP | BS_PUSHBUTTON, 0, IdAnnulla);
    SendMessageW(hwnd, DM_SETDEFID, IdOk, 0);

    // Where the system takes annotations, the line's name is the warning and the question, as a
    // screen reader and a braille display should give them together.
    if (!avviso_.empty()) {
        void* servizi = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IAccPropServices, &servizi))) {
            annotazioni_ = servizi;
            const std::wstring nome = avviso_ + L" " + domanda_;
            static_cast<IAccPropServices*>(servizi)->SetHwndPropStr(
                riga, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kNomeAccessibile,
                nome.c_str());
        }
    }

    // Some sixty characters a line of the owner's font, as the Qt box.
    TEXTMETRICW metriche{};
    int altezzaRiga = scala(16, dpi_);
    int mediaCarattere = scala(7, dpi_);
    if (HDC dc = GetDC(hwnd)) {
        HGDIOBJ prima = SelectObject(dc, carattere);
        if (GetTextMetricsW(dc, &metriche)) {
            altezzaRiga = metriche.tmHeight;
            mediaCarattere = metriche.tmAveCharWidth;
        }
        SelectObject(dc, prima);
        ReleaseDC(hwnd, dc);
    }
    const int margine = scala(12, dpi_), spazio = scala(6, dpi_);
    const int larghezza = std::max(scala(360, dpi_), 60 * mediaCarattere);
    auto altezzaTesto = [&](const std::wstring& testo) {
        RECT r{0, 0, larghezza, 0};
        if (HDC dc = GetDC(hwnd)) {
            HGDIOBJ prima = SelectObject(dc, carattere);
            DrawTextW(dc, testo.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_LEFT);
            SelectObject(dc, prima);
            ReleaseDC(hwnd, dc);
        }
        return std::max(static_cast<int>(r.bottom), altezzaRiga);
    };

    int y = margine;
    if (avviso) {
        const int a = altezzaTesto(avviso_);
        MoveWindow(avviso, margine, y, larghezza, a, FALSE);
        y += a + spazio;
    }
    const int d = altezzaTesto(domanda_);
    MoveWindow(domanda, margine, y, larghezza, d, FALSE);
    y += d + spazio;
    const int altezzaCasella = altezzaRiga + scala(8, dpi_);
    MoveWindow(riga, margine, y, larghezza, altezzaCasella, FALSE);
    y += altezzaCasella + margine;
    const int larghezzaPulsante = std::max(scala(88, dpi_), 10 * mediaCarattere);
    const int altezzaPulsante = std::max(scala(26, dpi_), altezzaRiga + scala(10, dpi_));
    const int xAnnulla = margine + larghezza - larghezzaPulsante;
    MoveWindow(annulla, xAnnulla, y, larghezzaPulsante, altezzaPulsante, FALSE);
    MoveWindow(ok, xAnnulla - spazio - larghezzaPulsante, y, larghezzaPulsante, altezzaPulsante,
               FALSE);
    y += altezzaPulsante + margine;

    // The box as large as what it holds, in the middle of its owner, within the work area.
    RECT r{0, 0, larghezza + 2 * margine, y};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    const int w = r.right - r.left, h = r.bottom - r.top;
    RECT lavoro{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &lavoro, 0);
    RECT sopra = lavoro;
    if (proprietario_ && IsWindowVisible(proprietario_)) GetWindowRect(proprietario_, &sopra);
    const long x = std::clamp(sopra.left + ((sopra.right - sopra.left) - w) / 2, lavoro.left,
                              std::max(lavoro.left, lavoro.right - w));
    const long yBox = std::clamp(sopra.top + ((sopra.bottom - sopra.top) - h) / 2, lavoro.top,
                                 std::max(lavoro.top, lavoro.bottom - h));
    SetWindowPos(hwnd, nullptr, x, yBox, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace velmarin
