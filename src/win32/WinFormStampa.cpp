#include "WinFormStampa.h"

#include <oleacc.h>
#include <shlobj.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <utility>

#include "DescrizioneFinestra.h"
#include "WinAvanzamento.h"
#include "WinDomandaCella.h"
#include "WinMessaggi.h"

namespace velmarin {

namespace {

// Posted by dopoVisualizzazione: the waiting work runs when the loop takes it.
constexpr UINT kLavoroInAttesa = WM_APP + 1;
// Posted by elencoBraillePronto from the tables' thread.
constexpr UINT kElencoBraillePronto = WM_APP + 2;
// Room for the printer box's list when it drops down, in lines of its font.
constexpr int kRigheElenco = 8;

// Fixed single border: a caption with the system menu and close box, no sizing frame, no
// minimise or maximise box.
constexpr DWORD kStileFinestra = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
constexpr DWORD kStileEsteso = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

std::string utf8(const std::filesystem::path& p) { return Utf16InUtf8(p.native()); }

// The item of the combo box whose text is exactly `testo`, or CB_ERR (CB_FINDSTRINGEXACT would
// ignore case).
LRESULT voceUguale(HWND combo, const std::wstring& testo) {
    const LRESULT voci = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < voci; ++i) {
        if (SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) !=
            static_cast<LRESULT>(testo.size()))
            continue;
        std::wstring voce(testo.size() + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(voce.data()));
        voce.resize(testo.size());
        if (voce == testo) return i;
    }
    return CB_ERR;
}

// The control id of each row of the window's description, found by the row's name.
struct IdDiControllo {
    const char* nome;
    WinFormStampa::Id id;
};
constexpr IdDiControllo kIdControlli[] = {
    {"ComboStampanti", WinFormStampa::IdComboStampanti},
    {"LblCaratteri", WinFormStampa::IdLblCaratteri},
    {"TxtCaratteri", WinFormStampa::IdTxtCaratteri},
    {"LblRighe", WinFormStampa::IdLblRighe},
    {"TxtRighe", WinFormStampa::IdTxtRighe},
    {"lblCopie", WinFormStampa::IdlblCopie},
    {"txtCopie", WinFormStampa::IdtxtCopie},
    {"LblBraille", WinFormStampa::IdLblBraille},
    {"ComboBraille", WinFormStampa::IdComboBraille},
    {"cmdCaricaFile", WinFormStampa::IdcmdCaricaFile},
    {"CmdStampa", WinFormStampa::IdCmdStampa},
    {"CmdChiudi", WinFormStampa::IdCmdChiudi},
    {"CmdRiconosci", WinFormStampa::IdCmdRiconosci},
    {"LblNumeriPagina", WinFormStampa::IdLblNumeriPagina},
    {"ComboNumeriPagina", WinFormStampa::IdComboNumeriPagina},
    {"LblPrimaPagina", WinFormStampa::IdLblPrimaPagina},
    {"TxtPrimaPagina", WinFormStampa::IdTxtPrimaPagina},
    {"ChkPagineStampa", WinFormStampa::IdChkPagineStampa},
    {"ChkFronteRetro", WinFormStampa::IdChkFronteRetro},
};
// A control the description gains and this window does not know gets an id of its own after
// these, so that it is still created where the description puts it.
WinFormStampa::Id idDi(const ControlloFinestra& c, std::size_t indice) {
    for (const IdDiControllo& i : kIdControlli)
        if (std::string_view(i.nome) == c.nome) return i.id;
    return static_cast<WinFormStampa::Id>(WinFormStampa::IdChkFronteRetro + 1 + indice);
}

// The chooser of a window that was given none: no file is ever chosen.
class NessunSelettore : public SelettoreFile {
public:
    int GetOpenFileName(RecordApertura&) override { return 0; }
};

}  // namespace

AmbienteApplicazione ambienteWin() {
    AmbienteApplicazione a;
    std::wstring percorso(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, percorso.data(),
                                           static_cast<DWORD>(percorso.size()));
        if (n == 0) break;
        if (n < percorso.size()) {
            percorso.resize(n);
            // "C:\dir\velmarin.exe" gives "C:\dir", and "C:\velmarin.exe" the root "C:\".
            a.cartellaApplicazione = utf8(std::filesystem::path(percorso).parent_path());
            break;
        }
        percorso.resize(percorso.size() * 2);
    }
    PWSTR appData = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &appData)))
        a.cartellaUtente = Utf16InUtf8(appData) + "\\Velmarin";
    CoTaskMemFree(appData);
    PWSTR locale = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &locale)))
        a.cartellaCache = Utf16InUtf8(locale) + "\\Velmarin";
    CoTaskMemFree(locale);
    PWSTR documenti = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documenti)))
        a.cartellaDocumenti = Utf16InUtf8(documenti);
    CoTaskMemFree(documenti);
    return a;
}

RECT WinFormStampa::daTwips(int sinistra, int alto, int larghezza, int altezza, int dpiX,
                            int dpiY) {
    const RettangoloPixel r = inPixel(sinistra, alto, larghezza, altezza, dpiX, dpiY);
    return RECT{r.sinistra, r.alto, r.destra, r.basso};
}

WinFormStampa::WinFormStampa(HINSTANCE istanza)
    : istanza_(istanza),
      messaggiWin_(std::make_unique<WinMessaggi>()),
      nessunSelettore_(std::make_unique<NessunSelettore>()),
      messaggi_(messaggiWin_.get()),
      selettore_(nessunSelettore_.get()) {
    if (HDC dc = GetDC(nullptr)) {
        dpiX_ = GetDeviceCaps(dc, LOGPIXELSX);
        dpiY_ = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
    }

    CreaDialogoVuoto(istanza_, kStileFinestra, kStileEsteso, nullptr, &WinFormStampa::procedura,
                     reinterpret_cast<LPARAM>(this));
    if (!hwnd_) return;
    messaggiWin_->impostaProprietario(hwnd_);
    // The executable's own icon (resource 1), where it has one, in the title bar and Alt+Tab.
    for (auto [tipo, lato] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}})
        if (HANDLE icona = LoadImageW(istanza_, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                      GetSystemMetrics(lato), GetSystemMetrics(lato), LR_SHARED))
            SendMessageW(hwnd_, WM_SETICON, tipo, reinterpret_cast<LPARAM>(icona));

    NONCLIENTMETRICSW metriche{};
    metriche.cbSize = sizeof metriche;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metriche, &metriche, 0))
        carattere_ = CreateFontIndirectW(&metriche.lfMessageFont);
    carattereProprio_ = carattere_ != nullptr;
    if (!carattere_) carattere_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

    creaControlli();

    RECT r = daTwips(0, 0, kLarghezzaTwips, kAltezzaTwips, dpiX_, dpiY_);
    AdjustWindowRectEx(&r, kStileFinestra, FALSE, kStileEsteso);
    const int larghezza = r.right - r.left, altezza = r.bottom - r.top;
    RECT lavoro{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &lavoro, 0);
    const int x = lavoro.left + std::max(0L, (lavoro.right - lavoro.left - larghezza) / 2);
    const int y = lavoro.top + std::max(0L, (lavoro.bottom - lavoro.top - altezza) / 2);
    SetWindowPos(hwnd_, nullptr, x, y, larghezza, altezza, SWP_NOZORDER | SWP_NOACTIVATE);
}

WinFormStampa::~WinFormStampa() {
    avanzamentoWin_.reset();
    if (hwnd_) {
        inDistruzione_ = true;
        DestroyWindow(hwnd_);
    }
    if (carattereProprio_) DeleteObject(carattere_);
}

HWND WinFormStampa::crea(const wchar_t* classe, const char* testo, DWORD stile,
                         DWORD stileEsteso, Id id, const RECT& r) {
    HWND h = CreateWindowExW(stileEsteso, classe, Utf8InUtf16(testo).c_str(), WS_CHILD | stile,
                             r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), istanza_, nullptr);
    if (h) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(carattere_), FALSE);
    return h;
}

void WinFormStampa::creaControlli() {
    // Creation order is the tab order, and a screen reader names a box after the static text
    // just before it: the description puts each label before its box, where the dialog manager
    // also sends the focus on the label's access key. Labels take no focus.
    constexpr DWORD etichetta = WS_VISIBLE | SS_LEFT;
    constexpr DWORD casella = WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
    constexpr DWORD pulsante = WS_VISIBLE | WS_TABSTOP;

    RECT combo{};
    RECT comboBraille{};
    for (std::size_t i = 0; i < kNumeroControlli; ++i) {
        const ControlloFinestra& c = kControlliFinestra[i];
        const Id id = idDi(c, i);
        const RECT r = daTwips(c.sinistra, c.alto, c.larghezza, c.altezza, dpiX_, dpiY_);
        switch (c.tipo) {
        case TipoControllo::ElencoStampanti: {
            // The printer box has no visible label: an invisible one names it for screen readers
            // (its key is the window's own: the dialog manager skips a hidden label).
            combo = r;
            crea(L"STATIC", kEtichettaElencoStampanti, SS_LEFT, 0, IdEtichettaStampante, r);
            // Editable and unsorted: items stay in the order they are added.
            RECT conElenco = r;
            conElenco.bottom += kRigheElenco * (r.bottom - r.top);
            crea(L"COMBOBOX", c.testo,
                 WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, id,
                 conElenco);
            break;
        }
        case TipoControllo::Etichetta:
            crea(L"STATIC", c.testo, etichetta, 0, id, r);
            break;
        case TipoControllo::Casella:
            crea(L"EDIT", c.testo, casella, WS_EX_CLIENTEDGE, id, r);
            break;
        case TipoControllo::ElencoBraille: {
            // Not editable: only a table of the list can be chosen; its first item is the
            // description's text. Unsorted: the items keep the order they are added in.
            comboBraille = r;
            RECT conElenco = r;
            conElenco.bottom += kRigheElenco * (r.bottom - r.top);
            HWND h = crea(L"COMBOBOX", "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                          0, id, conElenco);
            SendMessageW(h, CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(Utf8InUtf16(c.testo).c_str()));
            SendMessageW(h, CB_SETCURSEL, 0, 0);
            break;
        }
        case TipoControllo::ElencoScelte: {
            // A drop-down list: only its items can be chosen.
            RECT conElenco = r;
            conElenco.bottom += static_cast<LONG>(std::size(kVociNumeriPagina) + 1) *
                                (r.bottom - r.top);
            HWND h = crea(L"COMBOBOX", "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                          0, id, conElenco);
            for (const VoceScelta& v : kVociNumeriPagina)
                SendMessageW(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8InUtf16(v.testo).c_str()));
            SendMessageW(h, CB_SETCURSEL, 0, 0);
            break;
        }
        case TipoControllo::Spunta: {
            HWND h = crea(L"BUTTON", c.didascalia, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
                          id, r);
            SendMessageW(h, BM_SETCHECK, std::string_view(c.testo) == "1" ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        }
        case TipoControllo::Pulsante:
            crea(L"BUTTON", c.testo,
                 pulsante | (c.ruolo == RuoloPulsante::Predefinito ? BS_DEFPUSHBUTTON
                                                                    : BS_PUSHBUTTON),
                 0, id, r);
            break;
        }
    }
    SendMessageW(hwnd_, DM_SETDEFID, IdCmdStampa, 0);

    // The boxes take any text: no length limit of their own.
    for (Id id : {IdTxtCaratteri, IdTxtRighe, IdtxtCopie})
        SendMessageW(controllo(id), EM_SETLIMITTEXT, 0, 0);
    SendMessageW(controllo(IdComboStampanti), CB_LIMITTEXT, 0, 0);
    adattaAltezzaCombo(controllo(IdComboStampanti), combo.bottom - combo.top);
    if (HWND b = controllo(IdComboBraille)) adattaAltezzaCombo(b, comboBraille.bottom - comboBraille.top);
    annotaNomeStampante();
}

void WinFormStampa::adattaAltezzaCombo(HWND combo, int altezza) {
    // A drop-down combo box sizes its closed field from its font: set the field's item height so
    // that the closed box is as high as its place. Each step starts from the height measured
    // after the last setting, not from the one read back: Wine reports the item height with an
    // offset it does not take when it is set.
    LRESULT voce = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    if (voce == CB_ERR) return;
    for (int prova = 0; prova < 3 && voce >= 1; ++prova) {
        SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), voce);
        RECT r{};
        GetWindowRect(combo, &r);
        const int scarto = altezza - (r.bottom - r.top);
        if (scarto == 0) return;
        voce += scarto;
    }
}

void WinFormStampa::annotaNomeStampante() {
    // Besides the invisible label, name the box and its edit field directly, and tell their key,
    // where the system offers annotations (it needs COM; without it the label alone names the
    // box).
    void* servizi = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, &servizi)))
        return;
    annotazioni_ = static_cast<IAccPropServices*>(servizi);
    HWND combo = controllo(IdComboStampanti);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    const std::wstring nome = Utf8InUtf16(kNomeElencoStampanti);
    const std::wstring tasto = std::wstring(L"Alt+") +
                               static_cast<wchar_t>(tastoAccesso(kEtichettaElencoStampanti));
    for (HWND h : {combo, GetComboBoxInfo(combo, &info) ? info.hwndItem : HWND{}}) {
        if (!h) continue;
        annotazioni_->SetHwndPropStr(h, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                     kNomeAccessibile, nome.c_str());
        annotazioni_->SetHwndPropStr(h, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                     kTastoAccessibile, tasto.c_str());
    }
}

INT_PTR CALLBACK WinFormStampa::procedura(HWND hwnd, UINT messaggio, WPARAM w, LPARAM l) {
    if (messaggio == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, l);
        reinterpret_cast<WinFormStampa*>(l)->hwnd_ = hwnd;
        return FALSE;  // the focus is set when the window is first shown
    }
    auto* self = reinterpret_cast<WinFormStampa*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    return self ? self->gestisci(messaggio, w, l) : FALSE;
}

INT_PTR WinFormStampa::gestisci(UINT messaggio, WPARAM w, LPARAM l) {
    switch (messaggio) {
    case WM_DPICHANGED: {
        // Moved to a screen of another scale: take the size the system proposes for it.
        const RECT* r = reinterpret_cast<const RECT*>(l);
        SetWindowPos(hwnd_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_COMMAND:
        if (HIWORD(w) == BN_CLICKED) {
            comando(LOWORD(w));
            return TRUE;
        }
        return FALSE;
    case kLavoroInAttesa:
        if (auto lavoro = std::exchange(inAttesa_, nullptr)) lavoro();
        return TRUE;
    case kElencoBraillePronto:
        if (form_) form_->RiempiElencoBraille();
        return TRUE;
    case WM_CLOSE:
        // While a command waits in a modal box (the window is disabled) it is still running: the
        // window stays until it ends.
        if (!IsWindowEnabled(hwnd_)) return TRUE;
        // The close box and the system menu unload the window as it is: the dialog manager would
        // turn WM_CLOSE into IDCANCEL, which is "Chiudi" and writes the settings.
        DestroyWindow(hwnd_);
        return TRUE;
    case WM_DESTROY:
        if (annotazioni_) {
            MSAAPROPID annotate[] = {kNomeAccessibile, kTastoAccessibile};
            HWND combo = controllo(IdComboStampanti);
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            for (HWND h : {combo, GetComboBoxInfo(combo, &info) ? info.hwndItem : HWND{}})
                if (h) annotazioni_->ClearHwndProps(h, static_cast<DWORD>(OBJID_CLIENT),
                                                    CHILDID_SELF, annotate, 2);
            annotazioni_->Release();
            annotazioni_ = nullptr;
        }
        if (!inDistruzione_) PostQuitMessage(0);
        return FALSE;
    case WM_NCDESTROY:
        hwnd_ = nullptr;
        scaricata_ = true;
        messaggiWin_->impostaProprietario(nullptr);
        return FALSE;
    default:
        return FALSE;
    }
}

void WinFormStampa::comando(int id) {
    if (!form_) return;
    // Commands do not overlap: a modal box or the chooser disables the window while one runs.
    switch (id) {
    case IdCmdStampa: form_->CmdStampa_Click(); break;
    case IdCmdChiudi: form_->CmdChiudi_Click(); break;
    case IdcmdCaricaFile: form_->cmdCaricaFile_Click(); break;
    case IdCmdRiconosci: form_->CmdRiconosci_Click(); break;
    default: break;
    }
}

bool WinFormStampa::premiPulsanteConFocus() {
    // Enter on a focused button presses that button, however it got the focus (the dialog
    // manager would press the default one unless Tab had moved the default role there).
    HWND focus = GetFocus();
    for (Id id : {IdcmdCaricaFile, IdCmdStampa, IdCmdChiudi, IdCmdRiconosci}) {
        if (focus && focus == controllo(id)) {
            SendMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(focus));
            return true;
        }
    }
    return false;
}

bool WinFormStampa::tastoDellaFinestra(const MSG& msg) {
    if (!form_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_F1) {
        form_->MostraGuida();
        return true;
    }
    // Alt and a letter arrive as WM_SYSCHAR, the message the dialog manager takes its access
    // keys from; it would skip the printer box's hidden label.
    if (msg.message == WM_SYSCHAR &&
        std::towupper(static_cast<std::wint_t>(msg.wParam)) ==
            static_cast<std::wint_t>(tastoAccesso(kEtichettaElencoStampanti))) {
        SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(controllo(IdComboStampanti)),
                     TRUE);
        return true;
    }
    return false;
}

void WinFormStampa::elabora(MSG& msg) {
    if (hwnd_ && msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && premiPulsanteConFocus())
        return;
    if (hwnd_ && tastoDellaFinestra(msg)) return;
    if (hwnd_ && IsDialogMessageW(hwnd_, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int WinFormStampa::cicloMessaggi() {
    MSG msg{};
    for (;;) {
        const BOOL esito = GetMessageW(&msg, nullptr, 0, 0);
        if (esito == 0) return static_cast<int>(msg.wParam);
        if (esito == -1) return 1;
        elabora(msg);
    }
}

void WinFormStampa::visualizza(int comando) {
    if (!hwnd_) return;
    ShowWindow(hwnd_, comando);
    UpdateWindow(hwnd_);
    SetForegroundWindow(hwnd_);
    if (primaVolta_) {
        primaVolta_ = false;
        // Through the dialog manager, so that the default button and the text selection follow.
        SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(controllo(IdComboStampanti)),
                     TRUE);
    }
}

void WinFormStampa::dopoVisualizzazione(std::function<void()> lavoro) {
    if (!hwnd_) return;
    inAttesa_ = std::move(lavoro);
    PostMessageW(hwnd_, kLavoroInAttesa, 0, 0);
}

void WinFormStampa::elencoBraillePronto() {
    if (hwnd_) PostMessageW(hwnd_, kElencoBraillePronto, 0, 0);
}

void WinFormStampa::collega(FormStampa& form) { form_ = &form; }

void WinFormStampa::impostaMessaggi(Messaggi* messaggi) {
    messaggi_ = messaggi ? messaggi : messaggiWin_.get();
}

void WinFormStampa::impostaSelettore(SelettoreFile* selettore) {
    selettore_ = selettore ? selettore : nessunSelettore_.get();
}

HWND WinFormStampa::casella(Controllo c) const {
    switch (c) {
    case Controllo::ComboStampanti: return controllo(IdComboStampanti);
    case Controllo::TxtCaratteri: return controllo(IdTxtCaratteri);
    case Controllo::TxtRighe: return controllo(IdTxtRighe);
    case Controllo::txtCopie: return controllo(IdtxtCopie);
    }
    return nullptr;
}

std::string WinFormStampa::testo(Controllo c) const {
    HWND h = casella(c);
    if (!h) return {};
    std::wstring t(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    t.resize(static_cast<std::size_t>(GetWindowTextW(h, t.data(), static_cast<int>(t.size()))));
    return Utf16InUtf8(t);
}

void WinFormStampa::impostaTesto(Controllo c, const std::string& t) {
    HWND h = casella(c);
    if (!h) return;
    const std::wstring testo = Utf8InUtf16(t);
    // A name of the list becomes the current item too, so that the arrow keys move from the
    // printer shown; any other text leaves the current item as it is.
    if (c == Controllo::ComboStampanti) {
        const LRESULT voce = voceUguale(h, testo);
        if (voce != CB_ERR) SendMessageW(h, CB_SETCURSEL, static_cast<WPARAM>(voce), 0);
    }
    SetWindowTextW(h, testo.c_str());
}

void WinFormStampa::aggiungiStampante(const std::string& nome) {
    SendMessageW(controllo(IdComboStampanti), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(Utf8InUtf16(nome).c_str()));
}

void WinFormStampa::aggiungiTabellaBraille(const std::string& nome) {
    HWND combo = controllo(IdComboBraille);
    const std::wstring voce = Utf8InUtf16(nome);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(voce.c_str()));
    // The open list as wide as its longest item, so that no table's name is cut.
    if (HDC dc = GetDC(combo)) {
        HGDIOBJ prima = SelectObject(dc, carattere_);
        SIZE misura{};
        if (GetTextExtentPoint32W(dc, voce.c_str(), static_cast<int>(voce.size()), &misura)) {
            const int larghezza = misura.cx + 2 * GetSystemMetrics(SM_CXVSCROLL);
            if (larghezza > SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0))
                SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(larghezza), 0);
        }
        SelectObject(dc, prima);
        ReleaseDC(combo, dc);
    }
}

void WinFormStampa::impostaTabelleBraille(const std::vector<std::string>& nomi,
                                          const std::string& mostrata) {
    HWND combo = controllo(IdComboBraille);
    // One change on the screen, not an item at a time; the focus stays where it is.
    SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
    for (LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0); n > 1; --n)
        SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(n - 1), 0);
    for (const std::string& nome : nomi) aggiungiTabellaBraille(nome);
    impostaTabellaBraille(mostrata);
    SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(combo, nullptr, TRUE);
}

std::string WinFormStampa::tabellaBraille() const {
    HWND combo = controllo(IdComboBraille);
    const LRESULT voce = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (voce == CB_ERR) return kNessunaTraduzione;
    const LRESULT lunghezza = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(voce), 0);
    if (lunghezza == CB_ERR) return kNessunaTraduzione;
    std::wstring testo(static_cast<std::size_t>(lunghezza) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(voce),
                 reinterpret_cast<LPARAM>(testo.data()));
    testo.resize(static_cast<std::size_t>(lunghezza));
    return Utf16InUtf8(testo);
}

void WinFormStampa::impostaTabellaBraille(const std::string& nome) {
    HWND combo = controllo(IdComboBraille);
    const LRESULT voce = voceUguale(combo, Utf8InUtf16(nome));
    SendMessageW(combo, CB_SETCURSEL, voce == CB_ERR ? 0 : static_cast<WPARAM>(voce), 0);
}

void WinFormStampa::impostaCaption(const std::string& caption) {
    if (hwnd_) SetWindowTextW(hwnd_, Utf8InUtf16(caption).c_str());
}

std::intptr_t WinFormStampa::handle() const { return reinterpret_cast<std::intptr_t>(hwnd_); }

SelettoreFile& WinFormStampa::selettoreFile() { return *selettore_; }

void WinFormStampa::impostaAvanzamento(Avanzamento* avanzamento) {
    avanzamento_ = avanzamento ? avanzamento : avanzamentoWin_.get();
}

Avanzamento& WinFormStampa::avanzamento() {
    if (!avanzamento_) {
        if (!avanzamentoWin_)
            avanzamentoWin_ = std::make_unique<WinAvanzamento>(istanza_, hwnd_, carattere_);
        avanzamento_ = avanzamentoWin_.get();
    }
    return *avanzamento_;
}

void WinFormStampa::scarica() {
    if (hwnd_) DestroyWindow(hwnd_);
}

NumerazioneFinestra WinFormStampa::numerazione() const {
    HWND dove = controllo(IdComboNumeriPagina);
    if (!dove) return Finestra::numerazione();
    NumerazioneFinestra n;
    const LRESULT voce = SendMessageW(dove, CB_GETCURSEL, 0, 0);
    if (voce >= 0 && static_cast<std::size_t>(voce) < std::size(kVociNumeriPagina))
        n.numeri = kVociNumeriPagina[voce].valore;
    n.pagineStampa = SendMessageW(controllo(IdChkPagineStampa), BM_GETCHECK, 0, 0) == BST_CHECKED;
    HWND prima = controllo(IdTxtPrimaPagina);
    std::wstring t(static_cast<std::size_t>(GetWindowTextLengthW(prima)) + 1, L'\0');
    t.resize(static_cast<std::size_t>(GetWindowTextW(prima, t.data(), static_cast<int>(t.size()))));
    n.primaPagina = Utf16InUtf8(t);
    n.fronteRetro = SendMessageW(controllo(IdChkFronteRetro), BM_GETCHECK, 0, 0) == BST_CHECKED;
    return n;
}

void WinFormStampa::impostaNumerazione(const NumerazioneFinestra& n) {
    Finestra::impostaNumerazione(n);
    HWND dove = controllo(IdComboNumeriPagina);
    if (!dove) return;
    WPARAM voce = 0;
    for (std::size_t i = 0; i < std::size(kVociNumeriPagina); ++i)
        if (n.numeri == kVociNumeriPagina[i].valore) voce = i;
    SendMessageW(dove, CB_SETCURSEL, voce, 0);
    SendMessageW(controllo(IdChkPagineStampa), BM_SETCHECK,
                 n.pagineStampa ? BST_CHECKED : BST_UNCHECKED, 0);
    SetWindowTextW(controllo(IdTxtPrimaPagina), Utf8InUtf16(n.primaPagina).c_str());
    SendMessageW(controllo(IdChkFronteRetro), BM_SETCHECK,
                 n.fronteRetro ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool WinFormStampa::mostra(const std::string& testo, const std::string& titolo, Pulsanti pulsanti,
                           Icona icona) {
    return messaggi_->mostra(testo, titolo, pulsanti, icona);
}

std::optional<std::string> WinFormStampa::chiediCella(const std::string& domanda,
                                                      const std::string& avviso) {
    if (!hwnd_) return std::nullopt;
    return WinDomandaCella(istanza_, hwnd_, carattere_, dpiY_).chiedi(domanda, avviso);
}

}  // namespace velmarin
