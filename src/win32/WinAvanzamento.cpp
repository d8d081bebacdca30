#include "WinAvanzamento.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "WinMessaggi.h"

namespace velmarin {

namespace {

constexpr DWORD kStile = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_CLIPSIBLINGS;
constexpr DWORD kStileEsteso = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

int scala(int pixel96, int dpi) { return static_cast<int>(std::lround(pixel96 * dpi / 96.0)); }

}  // namespace

WinAvanzamento::WinAvanzamento(HINSTANCE istanza, HWND proprietario, HFONT carattere)
    : istanza_(istanza), proprietario_(proprietario), carattere_(carattere) {
    INITCOMMONCONTROLSEX controlli{sizeof controlli, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controlli);
}

WinAvanzamento::~WinAvanzamento() { chiudi(); }

INT_PTR CALLBACK WinAvanzamento::procedura(HWND hwnd, UINT messaggio, WPARAM w, LPARAM l) {
    if (messaggio == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, l);
        return FALSE;
    }
    auto* self = reinterpret_cast<WinAvanzamento*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!self) return FALSE;
    switch (messaggio) {
    case WM_COMMAND:
        // The button, Esc and Enter all send IDCANCEL; the box stays until the work has stopped.
        if (LOWORD(w) == IdAnnulla && !self->annullato_) {
            self->annullato_ = true;
            EnableWindow(GetDlgItem(hwnd, IdAnnulla), FALSE);
            SetDlgItemTextW(hwnd, IdTesto, L"Annullamento in corso...");
            self->disponi(L"Annullamento in corso...");
        }
        return TRUE;
    case WM_CLOSE:
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IdAnnulla, BN_CLICKED), 0);
        return TRUE;
    default:
        return FALSE;
    }
}

void WinAvanzamento::apri(const std::string& titolo, const std::string& testo, int percento) {
    chiudi();
    annullato_ = false;
    hwnd_ = CreaDialogoVuoto(istanza_, kStile, kStileEsteso, proprietario_,
                             &WinAvanzamento::procedura, reinterpret_cast<LPARAM>(this));
    if (!hwnd_) return;
    SetWindowTextW(hwnd_, Utf8InUtf16(titolo).c_str());

    HDC dc = GetDC(hwnd_);
    dpi_ = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(hwnd_, dc);
    auto crea = [&](const wchar_t* classe, const wchar_t* testoControllo, DWORD stile, Id id) {
        HWND c = CreateWindowExW(0, classe, testoControllo, WS_CHILD | WS_VISIBLE | stile, 0, 0, 0,
                                 0, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 istanza_, nullptr);
        if (c && carattere_)
            SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(carattere_), FALSE);
        return c;
    };
    crea(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, IdTesto);
    crea(PROGRESS_CLASSW, L"", 0, IdBarra);
    HWND annulla = crea(L"BUTTON", L"Annulla", WS_TABSTOP | BS_DEFPUSHBUTTON, IdAnnulla);
    imposta(testo, percento);

    RECT r{}, sopra{};
    GetWindowRect(hwnd_, &r);
    GetWindowRect(proprietario_, &sopra);
    const int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(hwnd_, nullptr, sopra.left + ((sopra.right - sopra.left) - w) / 2,
                 sopra.top + ((sopra.bottom - sopra.top) - h) / 2, 0, 0,
                 SWP_NOZORDER | SWP_NOSIZE);
    // Modal: the owner takes no input while the box is open.
    EnableWindow(proprietario_, FALSE);
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(annulla), TRUE);
    UpdateWindow(hwnd_);
}

void WinAvanzamento::disponi(const std::wstring& testo) {
    const int margine = scala(12, dpi_), base = scala(360, dpi_);
    const int altezzaBarra = scala(18, dpi_);
    const int larghezzaPulsante = scala(88, dpi_), altezzaPulsante = scala(26, dpi_);
    HWND etichetta = GetDlgItem(hwnd_, IdTesto);

    // The text's lines at a width, in the label's own font. A word longer than the width (a
    // printer's name has no spaces to wrap at) widens the measure.
    auto misura = [&](int larghezza) {
        RECT r{0, 0, larghezza, 0};
        if (HDC dc = GetDC(etichetta)) {
            auto carattere = reinterpret_cast<HGDIOBJ>(SendMessageW(etichetta, WM_GETFONT, 0, 0));
            HGDIOBJ prima = SelectObject(dc, carattere ? carattere : GetStockObject(SYSTEM_FONT));
            DrawTextW(dc, testo.c_str(), -1, &r,
                      DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_LEFT);
            SelectObject(dc, prima);
            ReleaseDC(etichetta, dc);
        }
        return r;
    };
    // At least some 50 characters a line; wider for a longer word, up to nine tenths of the
    // screen.
    RECT lavoro{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &lavoro, 0);
    const int massimo = std::max(base, static_cast<int>((lavoro.right - lavoro.left) * 9 / 10) -
                                           2 * margine);
    RECT testoMisurato = misura(base);
    const int larghezza = std::clamp(static_cast<int>(testoMisurato.right), base, massimo);
    if (larghezza != base) testoMisurato = misura(larghezza);
    const int altezzaTesto = std::max(static_cast<int>(testoMisurato.bottom), 1);

    int y = margine;
    MoveWindow(etichetta, margine, y, larghezza, altezzaTesto, TRUE);
    y += altezzaTesto + margine / 2;
    MoveWindow(GetDlgItem(hwnd_, IdBarra), margine, y, larghezza, altezzaBarra, TRUE);
    y += altezzaBarra + margine;
    MoveWindow(GetDlgItem(hwnd_, IdAnnulla), margine + larghezza - larghezzaPulsante, y,
               larghezzaPulsante, altezzaPulsante, TRUE);
    y += altezzaPulsante + margine;

    // The box as large as what it holds; where it stands, it stays.
    RECT r{0, 0, larghezza + 2 * margine, y};
    AdjustWindowRectEx(&r, kStile, FALSE, kStileEsteso);
    SetWindowPos(hwnd_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void WinAvanzamento::imposta(const std::string& testo, int percento) {
    const std::wstring testoLargo = Utf8InUtf16(testo);
    SetDlgItemTextW(hwnd_, IdTesto, testoLargo.c_str());
    disponi(testoLargo);
    HWND barra = GetDlgItem(hwnd_, IdBarra);
    if (percento < 0) {
        SetWindowLongPtrW(barra, GWL_STYLE, GetWindowLongPtrW(barra, GWL_STYLE) | PBS_MARQUEE);
        SendMessageW(barra, PBM_SETMARQUEE, TRUE, 0);
    } else {
        // A bar that was only showing that something goes on shows a value again.
        SendMessageW(barra, PBM_SETMARQUEE, FALSE, 0);
        SetWindowLongPtrW(barra, GWL_STYLE, GetWindowLongPtrW(barra, GWL_STYLE) & ~PBS_MARQUEE);
        SendMessageW(barra, PBM_SETRANGE32, 0, 100);
        SendMessageW(barra, PBM_SETPOS, static_cast<WPARAM>(percento > 100 ? 100 : percento), 0);
    }
}

void WinAvanzamento::aggiorna(const std::string& testo, int percento) {
    if (hwnd_ && !annullato_) imposta(testo, percento);
}

bool WinAvanzamento::annullato() {
    if (!hwnd_) return false;
    // Often enough for keys and repaints to feel immediate, seldom enough to cost the work nothing.
    const ULONGLONG ora = GetTickCount64();
    if (ora - ultimiMessaggi_ < 20) return annullato_;
    ultimiMessaggi_ = ora;
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Left for the program's own loop, once the work has stopped.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (IsDialogMessageW(hwnd_, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return annullato_;
}

void WinAvanzamento::chiudi() {
    if (!hwnd_) return;
    // The owner first, so that the activation goes back to it and not to another program.
    EnableWindow(proprietario_, TRUE);
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
}

}  // namespace velmarin
