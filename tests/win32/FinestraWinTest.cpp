// The real Win32 window: its layout in twips, styles, tab order and focus, what Enter, Esc and the
// close box do through the message loop, and the real message box.
#include <gtest/gtest.h>

#include <oleacc.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "BrailleCodici.h"
#include "DescrizioneFinestra.h"
#include "FinestraDoppia.h"
#include "FormStampa.h"
#include "RiconoscimentoCodice.h"
#include "UtenteDomandaCella.h"
#include "Versione.h"
#include "WinAvanzamento.h"
#include "WinFormStampa.h"
#include "WinMessaggi.h"

using namespace velmarin;
using namespace velmarin::test;
namespace fs = std::filesystem;
using Id = WinFormStampa::Id;

namespace {

const char* const kConferma =
    "Assicurarsi che la stampante sia accesa.\r\nPremere Invio per iniziare, Esc per annullare.";

std::string testoDi(HWND h) {
    std::wstring t(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    t.resize(static_cast<std::size_t>(GetWindowTextW(h, t.data(), static_cast<int>(t.size()))));
    return Utf16InUtf8(t);
}

// What a screen reader reads of a window through Microsoft Active Accessibility: the name, value
// and role of its client object, as oleacc's standard proxies give them.
struct Accessibile {
    bool trovato = false;
    std::string nome, valore, tasto;
    long ruolo = 0;
};

std::string daBstr(BSTR b) {
    std::string s = b ? Utf16InUtf8(b) : std::string();
    SysFreeString(b);
    return s;
}

Accessibile accessibile(HWND h) {
    Accessibile a;
    IAccessible* i = nullptr;
    if (FAILED(AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&i))) ||
        !i)
        return a;
    a.trovato = true;
    VARIANT se;
    se.vt = VT_I4;
    se.lVal = CHILDID_SELF;
    BSTR b = nullptr;
    if (i->get_accName(se, &b) == S_OK) a.nome = daBstr(b);
    b = nullptr;
    if (i->get_accValue(se, &b) == S_OK) a.valore = daBstr(b);
    b = nullptr;
    if (i->get_accKeyboardShortcut(se, &b) == S_OK) a.tasto = daBstr(b);
    VARIANT ruolo;
    VariantInit(&ruolo);
    if (i->get_accRole(se, &ruolo) == S_OK && ruolo.vt == VT_I4) a.ruolo = ruolo.lVal;
    i->Release();
    return a;
}

std::string maiuscolo(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The Wine version when the tests run under Wine, else empty.
std::string versioneWine() {
    using Versione = const char*(CDECL*)();
    auto f = reinterpret_cast<Versione>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")));
    return f ? f() : "";
}

fs::path cartellaNuova(const char* nome) {
    const fs::path p = fs::temp_directory_path() /
                       ("velmarin-" + std::string(nome) + "-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Window tests run one at a time even under a parallel ctest: another test's window would take
// the activation, and with it this thread's focus, halfway through.
class UnoAllaVolta {
public:
    UnoAllaVolta() : mutex_(CreateMutexW(nullptr, FALSE, L"Local\\velmarin-test-finestra")) {
        if (mutex_) WaitForSingleObject(mutex_, 100000);
    }
    ~UnoAllaVolta() {
        if (mutex_) {
            ReleaseMutex(mutex_);
            CloseHandle(mutex_);
        }
    }

private:
    HANDLE mutex_;
};

struct FinestraWin : ::testing::Test {
    UnoAllaVolta turno;
    fs::path app = cartellaNuova("app"), utente = cartellaNuova("utente");
    fs::path iniziale = fs::current_path();
    SpoolerRegistratore spooler;
    IstanzaDoppia istanza;
    MessaggiRegistrati box;
    SelettoreDoppio selettore;
    std::unique_ptr<WinFormStampa> finestra;
    std::unique_ptr<FormStampa> form;
    HWND hwnd = nullptr;
    bool fine = false;  // WM_QUIT came
    int dpiX = 96, dpiY = 96;

    void SetUp() override {
        spooler.elenco = {"Zeta", "Alfa è", "Embosser"};
        spooler.predefinitaDiSistema = "Embosser";
        finestra = std::make_unique<WinFormStampa>();
        hwnd = finestra->hwnd();
        ASSERT_NE(hwnd, nullptr);
        finestra->impostaMessaggi(&box);
        finestra->impostaSelettore(&selettore);
        form = std::make_unique<FormStampa>(
            *finestra, spooler, istanza,
            AmbienteApplicazione{Utf16InUtf8(app.native()), Utf16InUtf8(utente.native())});
        finestra->collega(*form);
        ASSERT_TRUE(form->Form_Load());
        finestra->visualizza();
        pompa();
        HDC dc = GetDC(nullptr);
        dpiX = GetDeviceCaps(dc, LOGPIXELSX);
        dpiY = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
    }
    void TearDown() override {
        form.reset();
        finestra.reset();
        pompa();
        fs::current_path(iniziale);
        std::error_code ec;
        fs::remove_all(app, ec);
        fs::remove_all(utente, ec);
    }

    // Every waiting message through the window's own loop step.
    void pompa() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT)
                fine = true;
            else if (finestra)
                finestra->elabora(m);
            else {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
        }
    }
    // A key as the keyboard would deliver it to the control with the focus.
    void tasto(UINT vk) {
        HWND focus = GetFocus();
        ASSERT_NE(focus, nullptr);
        const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
        PostMessageW(focus, WM_KEYDOWN, vk, 1 | (scan << 16));
        PostMessageW(focus, WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000u);
        pompa();
    }
    // Alt and a letter as the keyboard delivers them to the control with the focus.
    void alt(char lettera) {
        HWND focus = GetFocus();
        ASSERT_NE(focus, nullptr);
        const UINT scan = MapVirtualKeyW(static_cast<UINT>(lettera), MAPVK_VK_TO_VSC);
        constexpr LPARAM conAlt = 1 << 29;
        PostMessageW(focus, WM_SYSKEYDOWN, static_cast<WPARAM>(lettera), 1 | (scan << 16) | conAlt);
        PostMessageW(focus, WM_SYSKEYUP, static_cast<WPARAM>(lettera),
                     1 | (scan << 16) | conAlt | 0xC0000000u);
        pompa();
    }
    HWND c(Id id) { return GetDlgItem(hwnd, id); }
    // The control that has the focus, counting the combo box's edit field as the combo box.
    int idFocus() {
        HWND f = GetFocus();
        if (f && GetParent(f) == c(Id::IdComboStampanti)) f = GetParent(f);
        return f ? GetDlgCtrlID(f) : 0;
    }
    // Moves the focus as the dialog manager does (WM_NEXTDLGCTL).
    void focusSu(Id id) {
        SendMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c(id)), TRUE);
        pompa();
    }
    int px(int twips, int dpi) const { return MulDiv(twips, dpi, 1440); }
    fs::path ini() const { return app / "Velmarin.ini"; }
};

TEST_F(FinestraWin, ControlsStandAtTheirTwipsPlacesWithTheirTexts) {
    struct Atteso {
        Id id;
        int l, t, w, h;
        const char* testo;
    } attesi[] = {
        {Id::IdComboStampanti, 567, 567, 2835, 315, "Embosser"},
        {Id::IdLblCaratteri, 283, 1701, 1417, 495, "C&aratteri per Riga"},
        {Id::IdTxtCaratteri, 1814, 1701, 567, 495, "29"},
        {Id::IdLblRighe, 2551, 1701, 1417, 495, "&Righe per Pagina"},
        {Id::IdTxtRighe, 4082, 1701, 567, 495, "27"},
        {Id::IdlblCopie, 283, 2268, 1417, 495, "C&opie da stampare"},
        {Id::IdtxtCopie, 1814, 2268, 567, 495, "1"},
        {Id::IdLblBraille, 2551, 2268, 851, 495, "&Braille"},
        {Id::IdComboBraille, 3402, 2268, 2551, 315, "Nessuna traduzione"},
        {Id::IdcmdCaricaFile, 283, 3402, 1701, 495, "&Carica File"},
        {Id::IdCmdStampa, 2268, 3402, 1701, 495, "&Stampa Tabella"},
        {Id::IdCmdChiudi, 4252, 3402, 1701, 495, "C&hiudi"},
    };
    RECT cliente{};
    GetClientRect(hwnd, &cliente);
    EXPECT_NEAR(cliente.right, px(6240, dpiX), 1);
    EXPECT_NEAR(cliente.bottom, px(4620, dpiY), 1);
    for (const auto& a : attesi) {
        HWND h = c(a.id);
        ASSERT_NE(h, nullptr) << a.testo;
        RECT r{};
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_NEAR(r.left, px(a.l, dpiX), 1) << a.testo;
        EXPECT_NEAR(r.top, px(a.t, dpiY), 1) << a.testo;
        EXPECT_NEAR(r.right - r.left, px(a.w, dpiX), 1) << a.testo;
        EXPECT_NEAR(r.bottom - r.top, px(a.h, dpiY), 1) << a.testo;
        EXPECT_EQ(testoDi(h), a.testo);
        EXPECT_TRUE(IsWindowVisible(h)) << a.testo;
    }
    // The page numbers' row and check boxes, where the one description puts them, with their
    // captions and first values.
    struct Numeri {
        Id id;
        const char* nome;
        const char* testo;
    } numeri[] = {
        {Id::IdLblNumeriPagina, "LblNumeriPagina", "&Numeri pagina"},
        {Id::IdComboNumeriPagina, "ComboNumeriPagina", "In alto"},
        {Id::IdLblPrimaPagina, "LblPrimaPagina", "Pr&ima pagina"},
        {Id::IdTxtPrimaPagina, "TxtPrimaPagina", "1"},
        {Id::IdChkPagineStampa, "ChkPagineStampa", "Numeri delle pagine di s&tampa"},
        {Id::IdChkFronteRetro, "ChkFronteRetro", "&Fronte e retro"},
    };
    for (const auto& n : numeri) {
        HWND h = c(n.id);
        ASSERT_NE(h, nullptr) << n.nome;
        const RettangoloPixel atteso = inPixel(controlloFinestra(n.nome), dpiX, dpiY);
        RECT r{};
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_NEAR(r.left, atteso.sinistra, 1) << n.nome;
        EXPECT_NEAR(r.top, atteso.alto, 1) << n.nome;
        EXPECT_NEAR(r.right, atteso.destra, 1) << n.nome;
        EXPECT_NEAR(r.bottom, atteso.basso, 1) << n.nome;
        EXPECT_LE(r.bottom, px(kAltezzaTwips, dpiY)) << n.nome << ": inside the window";
        EXPECT_EQ(testoDi(h), n.testo);
        EXPECT_TRUE(IsWindowVisible(h)) << n.nome;
    }
    const char* voci[] = {"In alto", "In basso", "Nessuno"};
    HWND numeriPagina = c(Id::IdComboNumeriPagina);
    ASSERT_EQ(SendMessageW(numeriPagina, CB_GETCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; ++i) {
        wchar_t voce[64] = {};
        SendMessageW(numeriPagina, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(voce));
        EXPECT_EQ(Utf16InUtf8(voce), voci[i]);
    }
    EXPECT_EQ(GetWindowLongW(numeriPagina, GWL_STYLE) & 3, CBS_DROPDOWNLIST) << "not editable";
    EXPECT_EQ(SendMessageW(c(Id::IdChkPagineStampa), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(c(Id::IdChkFronteRetro), BM_GETCHECK, 0, 0), BST_UNCHECKED);

    const std::string caption = std::string(versione::kNomeProdotto) + " " +
                                versione::kNoteLegali + " Versione 1.0.0";
    EXPECT_EQ(testoDi(hwnd), caption) << "UTF-8 in, UTF-8 out";
}

TEST_F(FinestraWin, FixedBorderWithCloseBoxOnlyAndAnEditableUnsortedPrinterBox) {
    const auto stile = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    EXPECT_EQ(stile & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_TRUE(stile & WS_SYSMENU);
    EXPECT_FALSE(stile & WS_THICKFRAME);
    EXPECT_FALSE(stile & WS_MINIMIZEBOX);
    EXPECT_FALSE(stile & WS_MAXIMIZEBOX);

    HWND combo = c(Id::IdComboStampanti);
    const auto stileCombo = static_cast<DWORD>(GetWindowLongW(combo, GWL_STYLE));
    EXPECT_EQ(stileCombo & 3u, static_cast<DWORD>(CBS_DROPDOWN)) << "editable drop-down";
    EXPECT_FALSE(stileCombo & CBS_SORT);
    const char* attesi[] = {"Zeta", "Alfa è", "Embosser"};
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    for (int i = 0; i < 3; ++i) {
        wchar_t voce[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(voce));
        EXPECT_EQ(Utf16InUtf8(voce), attesi[i]);
    }

    const auto stileStampa = static_cast<DWORD>(GetWindowLongW(c(Id::IdCmdStampa), GWL_STYLE));
    EXPECT_EQ(stileStampa & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(SendMessageW(hwnd, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
}

TEST_F(FinestraWin, ScreenReadersFindEachBoxsLabelJustBeforeIt) {
    // Microsoft Active Accessibility names an unlabelled control after the static text that
    // precedes it among its siblings; the printer box's label is there but not shown.
    struct Coppia {
        Id box;
        const char* nome;
        bool visibile;
    } coppie[] = {
        {Id::IdComboStampanti, "Stam&pante", false},
        {Id::IdTxtCaratteri, "C&aratteri per Riga", true},
        {Id::IdTxtRighe, "&Righe per Pagina", true},
        {Id::IdtxtCopie, "C&opie da stampare", true},
        {Id::IdComboBraille, "&Braille", true},
        {Id::IdComboNumeriPagina, "&Numeri pagina", true},
        {Id::IdTxtPrimaPagina, "Pr&ima pagina", true},
    };
    for (const auto& k : coppie) {
        HWND prima = GetWindow(c(k.box), GW_HWNDPREV);
        ASSERT_NE(prima, nullptr) << k.nome;
        wchar_t classe[32] = {};
        GetClassNameW(prima, classe, 32);
        EXPECT_EQ(lstrcmpiW(classe, L"Static"), 0) << k.nome;
        EXPECT_EQ(testoDi(prima), k.nome);
        EXPECT_EQ(IsWindowVisible(prima) != FALSE, k.visibile) << k.nome;
        EXPECT_FALSE(GetWindowLongW(prima, GWL_STYLE) & WS_TABSTOP) << k.nome;
    }
}

// The accessibility annotation that names the printer box is a COM object: COM is started, as
// the program starts it, before the window is made.
struct FinestraWinCom : FinestraWin {
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~FinestraWinCom() override {
        if (SUCCEEDED(com)) CoUninitialize();
    }
};

TEST_F(FinestraWinCom, ScreenReadersHearEveryBoxByItsLabelWithItsWholeValue) {
    finestra->impostaTesto(Controllo::txtCopie, "abc è");
    struct Atteso {
        Id id;
        const char* nome;
        const char* valore;
    } attesi[] = {
        {Id::IdTxtCaratteri, "Caratteri per Riga", "29"},
        {Id::IdTxtRighe, "Righe per Pagina", "27"},
        {Id::IdtxtCopie, "Copie da stampare", "abc è"},
        {Id::IdcmdCaricaFile, "Carica File", ""},
        {Id::IdCmdStampa, "Stampa Tabella", ""},
        {Id::IdCmdChiudi, "Chiudi", ""},
    };
    for (const auto& a : attesi) {
        const Accessibile letto = accessibile(c(a.id));
        ASSERT_TRUE(letto.trovato) << a.nome;
        EXPECT_EQ(letto.nome, a.nome);
        EXPECT_EQ(letto.valore, a.valore) << a.nome;
    }
    EXPECT_EQ(accessibile(hwnd).nome, testoDi(hwnd)) << "the window by its caption";
}

TEST_F(FinestraWinCom, ScreenReadersHearThePrinterBoxAsStampanteWithItsPrinter) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(c(Id::IdComboStampanti), &info));
    // The edit field, where the focus sits, holds the printer shown.
    EXPECT_EQ(accessibile(info.hwndItem).valore, "Embosser");

    const Accessibile combo = accessibile(c(Id::IdComboStampanti));
    ASSERT_TRUE(combo.trovato);
    const std::string wine = versioneWine();
    if (combo.nome != "Stampante" && !wine.empty()) {
        // Asked again here, as the window asks it, for the answer to report.
        void* servizi = nullptr;
        HRESULT annotazione = CoCreateInstance(CLSID_AccPropServices, nullptr,
                                               CLSCTX_INPROC_SERVER, IID_IAccPropServices, &servizi);
        if (SUCCEEDED(annotazione)) {
            annotazione = static_cast<IAccPropServices*>(servizi)->SetHwndPropStr(
                c(Id::IdComboStampanti), static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                kNomeAccessibile, L"Stampante");
            static_cast<IAccPropServices*>(servizi)->Release();
        }
        GTEST_SKIP() << "Wine " << wine << " cannot name the printer box: its oleacc has no "
                     << "combo box object (role " << combo.ruolo << ", a plain client), names "
                     << "it after its window text (\"" << combo.nome << "\") without looking "
                     << "for a label, and the annotation that names it on Windows is refused "
                     << "(IAccPropServices::SetHwndPropStr: 0x" << std::hex
                     << static_cast<unsigned long>(annotazione) << ")";
    }
    EXPECT_EQ(combo.nome, "Stampante");
    EXPECT_EQ(combo.valore, "Embosser");
    EXPECT_EQ(combo.ruolo, ROLE_SYSTEM_COMBOBOX);
}

TEST_F(FinestraWinCom, EveryAccessKeyReachesItsControlAndScreenReadersAreToldIt) {
    struct Caso {
        char tasto;
        Id controllo;
        const char* nome;  // the caption's words, as a screen reader names the control
    } caselle[] = {
        {'A', Id::IdTxtCaratteri, "Caratteri per Riga"},
        {'R', Id::IdTxtRighe, "Righe per Pagina"},
        {'O', Id::IdtxtCopie, "Copie da stampare"},
        {'B', Id::IdComboBraille, "Braille"},
        {'N', Id::IdComboNumeriPagina, "Numeri pagina"},
        {'I', Id::IdTxtPrimaPagina, "Prima pagina"},
        {'P', Id::IdComboStampanti, "Stampante"},  // a hidden label: a key of the window's own
    };
    focusSu(Id::IdCmdChiudi);
    for (const auto& k : caselle) {
        alt(k.tasto);
        EXPECT_EQ(idFocus(), k.controllo) << "Alt+" << k.tasto;
        // Wine's oleacc names a combo box after its own text, never after a label.
        const bool nominabile = (k.controllo != Id::IdComboBraille &&
                                 k.controllo != Id::IdComboNumeriPagina) ||
                                versioneWine().empty();
        if (k.controllo != Id::IdComboStampanti && nominabile) {
            const Accessibile letto = accessibile(c(k.controllo));
            EXPECT_EQ(letto.nome, k.nome);
            // Active Accessibility gives a box the key of the label before it, in the letter's
            // case in the caption.
            EXPECT_EQ(maiuscolo(letto.tasto), std::string("ALT+") + k.tasto) << k.nome;
        }
    }
    // The printer box's key is annotated on the box and its edit field, where the system offers
    // annotations.
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(c(Id::IdComboStampanti), &info));
    const Accessibile campo = accessibile(info.hwndItem);
    if (!(campo.tasto.empty() && !versioneWine().empty())) {
        EXPECT_EQ(campo.tasto, "Alt+P");
    }

    struct Pulsante {
        char tasto;
        Id controllo;
        const char* nome;
    } pulsanti[] = {{'C', Id::IdcmdCaricaFile, "Carica File"},
                    {'S', Id::IdCmdStampa, "Stampa Tabella"},
                    {'H', Id::IdCmdChiudi, "Chiudi"}};
    for (const auto& p : pulsanti) {
        const Accessibile letto = accessibile(c(p.controllo));
        EXPECT_EQ(letto.nome, p.nome);
        EXPECT_EQ(maiuscolo(letto.tasto), std::string("ALT+") + p.tasto) << p.nome;
    }
    // A check box's key moves the focus to it and turns it over, as a click does.
    struct Spunta {
        char tasto;
        Id controllo;
        const char* nome;
        LRESULT dopo;
    } spunte[] = {{'T', Id::IdChkPagineStampa, "Numeri delle pagine di stampa", BST_UNCHECKED},
                  {'F', Id::IdChkFronteRetro, "Fronte e retro", BST_CHECKED}};
    for (const auto& k : spunte) {
        alt(k.tasto);
        EXPECT_EQ(idFocus(), k.controllo) << "Alt+" << k.tasto;
        EXPECT_EQ(SendMessageW(c(k.controllo), BM_GETCHECK, 0, 0), k.dopo) << k.nome;
        const Accessibile letto = accessibile(c(k.controllo));
        EXPECT_EQ(letto.nome, k.nome);
        EXPECT_EQ(maiuscolo(letto.tasto), std::string("ALT+") + k.tasto) << k.nome;
    }
    EXPECT_FALSE(finestra->numerazione().pagineStampa);
    EXPECT_TRUE(finestra->numerazione().fronteRetro);

    // Each button's key runs its command.
    finestra->impostaTesto(Controllo::txtCopie, "0");
    alt('C');
    box.risposte = {false};
    alt('S');
    ASSERT_EQ(box.mostrati.size(), 2u);
    EXPECT_EQ(box.mostrati[0].testo, "Il numero di copie deve essere superiore a 0.");
    EXPECT_EQ(box.mostrati[1].testo, kConferma);
    EXPECT_TRUE(spooler.chiamate.empty());
    alt('H');
    EXPECT_TRUE(finestra->scaricata()) << "as Chiudi";
    EXPECT_TRUE(fs::exists(ini())) << "as Chiudi: the settings written";
}

// Two codes of the test's own, told apart by the cell of 64 alone.
std::vector<CodiceCandidato> dueCodici() {
    CodiceCandidato a{"uno.dis", {}}, b{"due.dis", {}};
    a.celle.fill(1);
    b.celle.fill(1);
    b.celle[64] = 0b1000;  // dot 4
    return {a, b};
}

TEST_F(FinestraWinCom, AltDAsksEachCellInAModalBoxWhoseAnswerLineIsNamedByTheQuestion) {
    BrailleCodici braille(dueCodici());
    form->braille = &braille;
    // A wrong answer first, with a letter beyond ASCII: told in the next box, as typed.
    const std::vector<std::string> risposte = {"4è", "4"};
    RiconoscimentoCodice logica(dueCodici());
    const std::string avviso = logica.rispondi(64, risposte[0]);
    ASSERT_NE(avviso.find("è"), std::string::npos) << avviso;
    box.risposte = {true, false};  // the result; the code not kept

    UtenteDomandaCella utente(
        GetCurrentThreadId(),
        [&, n = std::size_t{0}](const UtenteDomandaCella::Vista&) mutable {
            return std::optional<std::string>(risposte.at(n++));
        },
        2);
    alt('D');
    const auto viste = utente.ferma();

    const std::string domanda =
        "Quali punti ha la cella del codice 64 (@)? Scrivere i numeri dei punti, per esempio 4, o "
        "0 per la cella vuota. Se la cella non si legge: non so.";
    ASSERT_EQ(viste.size(), 2u);
    for (const auto& v : viste) {
        EXPECT_EQ(v.titolo, "Riconosci il codice dell'embosser");
        EXPECT_EQ(v.domanda, domanda);
        EXPECT_TRUE(v.focus) << "the answer line takes the focus";
        EXPECT_TRUE(v.inOrdine) << "the question is the static text just before the line";
        EXPECT_EQ(v.proprietario, hwnd);
        EXPECT_TRUE(v.proprietarioDisabilitato) << "modal: no other command may start";
        EXPECT_TRUE(v.okPredefinito);
    }
    EXPECT_EQ(viste[0].avviso, "");
    EXPECT_EQ(viste[0].nome, domanda);
    EXPECT_EQ(viste[1].avviso, avviso);
    // Wine refuses the annotation that adds the warning to the line's name (see the printer
    // box's test): there the label alone names it.
    EXPECT_EQ(viste[1].nome, versioneWine().empty() ? avviso + " " + domanda : domanda);
    ASSERT_EQ(box.mostrati.size(), 2u);
    EXPECT_EQ(box.mostrati[0].testo,
              "Il codice dell'embosser è due.dis: corrisponde all'unica cella indicata.");
    EXPECT_NE(box.mostrati[1].testo.find("Conservare due.dis"), std::string::npos);
    EXPECT_TRUE(IsWindowEnabled(hwnd));
    EXPECT_FALSE(finestra->scaricata());
    EXPECT_FALSE(fs::exists(ini()));
}

TEST_F(FinestraWin, EscInTheBoxCancelsTheRecognitionAndLeavesTheWindowOpen) {
    BrailleCodici braille(dueCodici());
    form->braille = &braille;
    UtenteDomandaCella utente(
        GetCurrentThreadId(),
        [](const UtenteDomandaCella::Vista&) { return std::optional<std::string>(); }, 1);
    focusSu(Id::IdCmdRiconosci);
    tasto(VK_RETURN);
    const auto viste = utente.ferma();
    ASSERT_EQ(viste.size(), 1u);
    ASSERT_EQ(box.mostrati.size(), 1u);
    EXPECT_EQ(box.mostrati[0].testo,
              "Riconoscimento annullato: il codice dell'embosser non è cambiato.");
    // Esc answered the box alone, not "Chiudi" of the window under it.
    EXPECT_FALSE(finestra->scaricata());
    EXPECT_TRUE(IsWindowEnabled(hwnd));
    EXPECT_FALSE(fs::exists(ini()));
    EXPECT_EQ(FindWindowW(L"#32770", UtenteDomandaCella::kTitolo), nullptr) << "the box is gone";
}

TEST_F(FinestraWin, ArrowKeysMoveFromThePrinterShown) {
    HWND combo = c(Id::IdComboStampanti);
    auto testoCombo = [&] { return finestra->testo(Controllo::ComboStampanti); };
    // At start the box shows the default printer, the last of the list: Up goes to the one
    // before it, Down comes back and stops at the end.
    ASSERT_EQ(idFocus(), Id::IdComboStampanti);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    tasto(VK_UP);
    EXPECT_EQ(testoCombo(), "Alfa è");
    tasto(VK_DOWN);
    EXPECT_EQ(testoCombo(), "Embosser");
    tasto(VK_DOWN);
    EXPECT_EQ(testoCombo(), "Embosser");

    // Wherever the program sets the text to a name of the list, the arrows start there.
    finestra->impostaTesto(Controllo::ComboStampanti, "Zeta");
    tasto(VK_DOWN);
    EXPECT_EQ(testoCombo(), "Alfa è");

    // Any other text stays as it is, a case apart included; the current item does not move.
    for (const char* libero : {"ALFA È", "Nuova"}) {
        finestra->impostaTesto(Controllo::ComboStampanti, libero);
        EXPECT_EQ(testoCombo(), libero);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1) << libero;
    }
}

TEST_F(FinestraWin, FocusStartsInThePrinterBoxAndTabFollowsTheWindow) {
    EXPECT_EQ(idFocus(), Id::IdComboStampanti);
    const Id ordine[] = {Id::IdTxtCaratteri,      Id::IdTxtRighe,        Id::IdtxtCopie,
                         Id::IdComboBraille,      Id::IdComboNumeriPagina, Id::IdTxtPrimaPagina,
                         Id::IdcmdCaricaFile,     Id::IdCmdStampa,       Id::IdCmdChiudi,
                         Id::IdChkPagineStampa,   Id::IdChkFronteRetro,  Id::IdCmdRiconosci,
                         Id::IdComboStampanti};
    // The dialog manager's order, and the Tab key through the window's loop.
    HWND h = c(Id::IdComboStampanti);
    for (Id atteso : ordine) {
        h = GetNextDlgTabItem(hwnd, h, FALSE);
        EXPECT_EQ(GetDlgCtrlID(h), atteso);
        tasto(VK_TAB);
        EXPECT_EQ(idFocus(), atteso);
    }
}

TEST_F(FinestraWin, EnterFromThePrinterBoxOrAnyTextBoxStartsTheTable) {
    for (Id dove : {Id::IdComboStampanti, Id::IdTxtCaratteri, Id::IdTxtRighe, Id::IdtxtCopie}) {
        box.mostrati.clear();
        box.risposte = {false};  // Cancel at the confirmation: nothing is printed
        focusSu(dove);
        ASSERT_EQ(idFocus(), dove);
        tasto(VK_RETURN);
        ASSERT_EQ(box.mostrati.size(), 1u) << dove;
        EXPECT_EQ(box.mostrati[0].testo, kConferma) << dove;
        EXPECT_EQ(box.mostrati[0].pulsanti, Pulsanti::OkAnnulla) << dove;
    }
    EXPECT_EQ(SendMessageW(c(Id::IdComboStampanti), CB_GETCOUNT, 0, 0), 3) << "Enter adds no item";
    EXPECT_TRUE(spooler.chiamate.empty());
    EXPECT_FALSE(finestra->scaricata());
}

TEST_F(FinestraWin, EnterOnAFocusedButtonPressesThatButton) {
    finestra->impostaTesto(Controllo::txtCopie, "0");
    // By Tab, which moves the default role, and straight, as a click does, which does not.
    for (int i = 0; i < 7; ++i) tasto(VK_TAB);
    ASSERT_EQ(idFocus(), Id::IdcmdCaricaFile);
    tasto(VK_RETURN);
    focusSu(Id::IdTxtRighe);
    SetFocus(c(Id::IdcmdCaricaFile));
    tasto(VK_RETURN);
    ASSERT_EQ(box.mostrati.size(), 2u);
    for (const auto& b : box.mostrati)
        EXPECT_EQ(b.testo, "Il numero di copie deve essere superiore a 0.");
}

// "Open with": the files given at start wait for the message loop, and so for the window on the
// screen; then each goes to the confirmation as if chosen in "Carica File".
TEST_F(FinestraWin, FilesGivenAtStartGoToTheConfirmationOnceTheLoopRuns) {
    const fs::path file = app / "lettera.txt";
    std::ofstream(file, std::ios::binary) << "Cara  \r\nAnna";
    bool visibile = false;
    finestra->dopoVisualizzazione([&] {
        visibile = IsWindowVisible(hwnd) != FALSE;
        form->CaricaFileDati({Utf16InUtf8(file.native())});
    });
    EXPECT_TRUE(box.mostrati.empty()) << "nothing before the loop takes it";
    pompa();
    EXPECT_TRUE(visibile);
    ASSERT_EQ(box.mostrati.size(), 2u);
    EXPECT_EQ(box.mostrati[0].testo, kConferma);
    EXPECT_EQ(box.mostrati[1].titolo, "Riepilogo:");
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_EQ(spooler.lavori[0].dati(), "Cara\r\nAnna\r\n\f");
    EXPECT_EQ(form->DefaultPath, Utf16InUtf8(app.native()) + "\\");
}

TEST_F(FinestraWin, EscDoesWhatChiudiDoes) {
    finestra->impostaTesto(Controllo::TxtRighe, "31");
    focusSu(Id::IdTxtCaratteri);
    tasto(VK_ESCAPE);
    EXPECT_TRUE(finestra->scaricata());
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(fine) << "the loop ends";
    EXPECT_TRUE(box.mostrati.empty());
    EXPECT_EQ(fs::current_path(), app);
    std::ifstream f(ini(), std::ios::binary);
    ASSERT_TRUE(f) << "settings written beside the executable";
    std::stringstream letto;
    letto << f.rdbuf();
    EXPECT_NE(letto.str().find("Righe=31\r\n"), std::string::npos) << letto.str();
}

TEST_F(FinestraWin, TheCloseBoxEndsWithoutWritingSettings) {
    finestra->impostaTesto(Controllo::TxtRighe, "31");
    // The close box and the system menu's Close both arrive as SC_CLOSE.
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    pompa();
    EXPECT_TRUE(finestra->scaricata());
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(fine);
    EXPECT_FALSE(fs::exists(ini()));
    EXPECT_EQ(fs::current_path(), iniziale);
    EXPECT_TRUE(box.mostrati.empty());
}

TEST_F(FinestraWin, TextsRoundTripAsUtf8) {
    for (Controllo k : {Controllo::ComboStampanti, Controllo::TxtRighe}) {
        finestra->impostaTesto(k, "Perché € 12");
        EXPECT_EQ(finestra->testo(k), "Perché € 12");
    }
    EXPECT_EQ(finestra->handle(), reinterpret_cast<std::intptr_t>(hwnd));
}

// The real box, answered from another thread as a user would.
struct Risposta {
    std::atomic<bool> trovata{false};
    HWND proprietario = nullptr;
    std::string testo;
    bool annulla = false;  // it has a Cancel button
    Accessibile box;                      // the box as a screen reader reads it
    std::vector<std::string> nomiFigli;  // the names of its parts, in their order
};

void rispondi(const wchar_t* titolo, WPARAM pulsante, Risposta& r) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (int i = 0; i < 500 && !r.trovata; ++i) {
        if (HWND box = FindWindowW(L"#32770", titolo)) {
            r.proprietario = GetWindow(box, GW_OWNER);
            r.testo = testoDi(GetDlgItem(box, 0xFFFF));
            r.annulla = GetDlgItem(box, IDCANCEL) != nullptr;
            r.box = accessibile(box);
            for (HWND f = GetWindow(box, GW_CHILD); f; f = GetWindow(f, GW_HWNDNEXT))
                if (IsWindowVisible(f)) r.nomiFigli.push_back(accessibile(f).nome);
            r.trovata = true;
            PostMessageW(box, WM_COMMAND, pulsante, 0);
            break;
        }
        Sleep(20);
    }
    if (SUCCEEDED(com)) CoUninitialize();
}

TEST_F(FinestraWin, TheRealBoxIsOwnedByTheWindowAndOnlyOkAnswersTrue) {
    finestra->impostaMessaggi(nullptr);
    struct Caso {
        Pulsanti pulsanti;
        WPARAM risposta;
        bool atteso, annulla;
    } casi[] = {
        {Pulsanti::OkAnnulla, IDOK, true, true},
        {Pulsanti::OkAnnulla, IDCANCEL, false, true},
        {Pulsanti::Ok, IDOK, true, false},
    };
    for (const auto& k : casi) {
        Risposta r;
        std::thread utente(rispondi, L"Prova è", k.risposta, std::ref(r));
        const bool esito = finestra->mostra("Riga uno\r\nRiga è due", "Prova è", k.pulsanti,
                                            Icona::Avviso);
        utente.join();
        ASSERT_TRUE(r.trovata);
        EXPECT_EQ(esito, k.atteso);
        EXPECT_EQ(r.proprietario, hwnd);
        EXPECT_EQ(r.testo, "Riga uno\r\nRiga è due");
        EXPECT_EQ(r.annulla, k.annulla);
    }
}

TEST_F(FinestraWin, TheRealBoxIsHeardWholeByScreenReaders) {
    finestra->impostaMessaggi(nullptr);
    Risposta r;
    std::thread utente(rispondi, L"Avviso", IDCANCEL, std::ref(r));
    finestra->mostra("Assicurarsi che la stampante sia accesa.\r\nPremere Invio per iniziare.",
                     "Avviso", Pulsanti::OkAnnulla, Icona::Avviso);
    utente.join();
    ASSERT_TRUE(r.trovata);
    ASSERT_TRUE(r.box.trovato);
    EXPECT_EQ(r.box.nome, "Avviso") << "the title";
    // The text whole, both lines, and the buttons by name (their words are the system's).
    const std::vector<std::string>& f = r.nomiFigli;
    EXPECT_NE(std::find(f.begin(), f.end(),
                        "Assicurarsi che la stampante sia accesa.\r\nPremere Invio per iniziare."),
              f.end());
    EXPECT_NE(std::find(f.begin(), f.end(), "OK"), f.end());
    EXPECT_EQ(f.size(), 4u) << "icon, text, OK and Cancel";
}

TEST_F(FinestraWin, F1OpensTheHelpBoxFromAnyControl) {
    for (Id dove : {Id::IdComboStampanti, Id::IdtxtCopie, Id::IdCmdChiudi}) {
        box.mostrati.clear();
        focusSu(dove);
        tasto(VK_F1);
        ASSERT_EQ(box.mostrati.size(), 1u) << dove;
        EXPECT_EQ(box.mostrati[0].titolo, "Guida di Velmarin");
        EXPECT_EQ(box.mostrati[0].pulsanti, Pulsanti::Ok);
        EXPECT_NE(box.mostrati[0].testo.find("Stampante (Alt+P): "), std::string::npos);
        EXPECT_NE(box.mostrati[0].testo.find("Braille (Alt+B): "), std::string::npos);
        EXPECT_NE(box.mostrati[0].testo.find("Riconosci codice (Alt+D)"), std::string::npos);
        EXPECT_NE(box.mostrati[0].testo.find("\"Generic / Text Only\""), std::string::npos);
        EXPECT_NE(box.mostrati[0].testo.find(" nel file " + Utf16InUtf8(app.native()) +
                                             "\\README.txt."),
                  std::string::npos)
            << box.mostrati[0].testo;
    }
    // The real box holds the whole text, which a screen reader reads as one.
    const std::string guida = box.mostrati[0].testo;
    finestra->impostaMessaggi(nullptr);
    Risposta r;
    std::thread utente(rispondi, L"Guida di Velmarin", IDOK, std::ref(r));
    tasto(VK_F1);
    utente.join();
    ASSERT_TRUE(r.trovata);
    EXPECT_EQ(r.proprietario, hwnd);
    EXPECT_EQ(r.testo, guida);
    // Wine's oleacc hands out at most 1023 characters of a control's text.
    std::wstring letto = Utf8InUtf16(guida);
    if (!versioneWine().empty()) letto.resize(std::min<std::size_t>(letto.size(), 1023));
    EXPECT_NE(std::find(r.nomiFigli.begin(), r.nomiFigli.end(), Utf16InUtf8(letto)),
              r.nomiFigli.end());
    EXPECT_FALSE(r.annulla) << "OK alone";
    EXPECT_FALSE(finestra->scaricata());
}

// The progress box, looked at and answered with Esc from another thread, as a user would.
struct VistaAvanzamento {
    std::atomic<bool> trovata{false};
    bool proprietarioDisabilitato = false;
    std::string testo, pulsante;
    bool focusSulPulsante = false;
};

void guardaEAnnulla(DWORD filo, VistaAvanzamento& v) {
    for (int i = 0; i < 500; ++i) {
        HWND box = FindWindowW(L"#32770", L"Invio in corso");
        if (box && IsWindowVisible(box)) {
            HWND proprietario = GetWindow(box, GW_OWNER);
            v.proprietarioDisabilitato = proprietario && !IsWindowEnabled(proprietario);
            v.testo = testoDi(GetDlgItem(box, WinAvanzamento::IdTesto));
            HWND annulla = GetDlgItem(box, WinAvanzamento::IdAnnulla);
            v.pulsante = testoDi(annulla);
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            v.focusSulPulsante = GetGUIThreadInfo(filo, &info) && info.hwndFocus == annulla;
            v.trovata = true;
            // The close box of the window while the command runs: it must wait.
            PostMessageW(proprietario, WM_CLOSE, 0, 0);
            const UINT scan = MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC);
            PostMessageW(annulla, WM_KEYDOWN, VK_ESCAPE, 1 | (scan << 16));
            return;
        }
        Sleep(10);
    }
}

TEST_F(FinestraWin, TheProgressBoxDisablesTheWindowAndEscInItStopsTheSend) {
    const fs::path file = utente / "testo.txt";
    // An ESC at once: classified without reading on, so the box first shows a copy.
    std::ofstream(file, std::ios::binary) << "\x1b@riga\r\n";
    selettore.scelte = {Utf16InUtf8(file.native())};
    finestra->impostaTesto(Controllo::txtCopie, "30000");
    form->ritardoAvanzamento = std::chrono::milliseconds(0);

    VistaAvanzamento v;
    std::thread utente(guardaEAnnulla, GetCurrentThreadId(), std::ref(v));
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(Id::IdcmdCaricaFile, BN_CLICKED),
                 reinterpret_cast<LPARAM>(c(Id::IdcmdCaricaFile)));
    utente.join();
    pompa();
    ASSERT_TRUE(v.trovata);
    EXPECT_TRUE(v.proprietarioDisabilitato) << "no other command may start while it is open";
    EXPECT_EQ(v.testo.rfind("Invio della copia ", 0), 0u) << v.testo;
    EXPECT_EQ(v.pulsante, "Annulla");
    EXPECT_TRUE(v.focusSulPulsante);

    EXPECT_EQ(FindWindowW(L"#32770", L"Invio in corso"), nullptr) << "the box is gone";
    EXPECT_TRUE(IsWindowEnabled(hwnd));
    EXPECT_TRUE(IsWindow(hwnd)) << "the close box must wait for the running command";
    EXPECT_FALSE(finestra->scaricata());
    ASSERT_EQ(box.mostrati.size(), 2u);
    EXPECT_EQ(box.mostrati[1].testo.rfind("Invio annullato.\r\nCopie inviate per intero: ", 0), 0u)
        << box.mostrati[1].testo;
    EXPECT_LT(spooler.lavori.size(), 30000u);

    // The window answers: Esc closes it.
    focusSu(Id::IdTxtCaratteri);
    tasto(VK_ESCAPE);
    EXPECT_TRUE(finestra->scaricata());
}

// Whatever the text, the box shows it whole: it grows to its lines, and shrinks back; and the bar
// holds the value given with the text.
TEST_F(FinestraWin, TheProgressBoxFitsItsWholeTextWheneverItChanges) {
    auto carattere = reinterpret_cast<HFONT>(SendMessageW(c(Id::IdTxtRighe), WM_GETFONT, 0, 0));
    WinAvanzamento avanzamento(GetModuleHandleW(nullptr), hwnd, carattere);
    const std::pair<std::string, int> passi[] = {
        {"Invio della copia 1 di 2: 0% del file.", 0},
        {"In attesa che la stampante Laser confermi di aver ricevuto il lavoro. Annulla smette di "
         "attendere: il lavoro resta in coda.", -1},
        // A long name has no space to wrap at: the box widens to it.
        {"In attesa che la stampante Embosser_Index_Everest_D_V5_Biblioteca_Centrale_Piano_2 "
         "confermi di aver ricevuto i lavori. Annulla smette di attendere: i lavori restano in "
         "coda. Il riepilogo dirà quali lavori sono ancora in attesa e perché, stampante per "
         "stampante, quando l'attesa sarà finita.", -1},
        {"Invio della copia 2 di 2: 40% del file.", 40},
    };
    avanzamento.apri("Invio in corso", passi[0].first, passi[0].second);
    HWND box = avanzamento.hwnd();
    ASSERT_NE(box, nullptr);
    auto rettangolo = [&](int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(box, id), &r);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    LONG altezzaBreve = 0;
    for (const auto& [testo, percento] : passi) {
        avanzamento.aggiorna(testo, percento);
        pompa();
        HWND etichetta = GetDlgItem(box, WinAvanzamento::IdTesto);
        EXPECT_EQ(testoDi(etichetta), testo);
        RECT dentro{};
        GetClientRect(etichetta, &dentro);
        RECT serve{0, 0, dentro.right, 0};
        HDC dc = GetDC(etichetta);
        HGDIOBJ prima = SelectObject(dc, carattere);
        const std::wstring largo = Utf8InUtf16(testo);
        DrawTextW(dc, largo.c_str(), -1, &serve, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, prima);
        ReleaseDC(etichetta, dc);
        EXPECT_GE(dentro.bottom, serve.bottom) << testo;
        EXPECT_LE(serve.right, dentro.right) << testo;
        const RECT testoR = rettangolo(WinAvanzamento::IdTesto);
        const RECT barra = rettangolo(WinAvanzamento::IdBarra);
        const RECT annulla = rettangolo(WinAvanzamento::IdAnnulla);
        RECT cliente{};
        GetClientRect(box, &cliente);
        EXPECT_LE(testoR.bottom, barra.top) << testo;
        EXPECT_LE(barra.bottom, annulla.top) << testo;
        EXPECT_LE(annulla.bottom, cliente.bottom) << testo;
        EXPECT_LE(annulla.right, cliente.right) << testo;
        if (percento >= 0) {
            EXPECT_EQ(SendMessageW(GetDlgItem(box, WinAvanzamento::IdBarra), PBM_GETPOS, 0, 0),
                      percento) << testo;
        }
        if (altezzaBreve == 0) altezzaBreve = cliente.bottom;
    }
    RECT cliente{};
    GetClientRect(box, &cliente);
    EXPECT_EQ(cliente.bottom, altezzaBreve) << "one line again, as high as at first";
    avanzamento.chiudi();
    EXPECT_TRUE(IsWindowEnabled(hwnd));
}

TEST(AmbienteWin, TheAppFolderHoldsTheExecutableSettingsGoUnderAppDataAndDocumentsAreThere) {
    const AmbienteApplicazione a = ambienteWin();
    const fs::path cartella(Utf8InUtf16(a.cartellaApplicazione));
    EXPECT_TRUE(fs::exists(cartella / "test_finestra_win.exe")) << a.cartellaApplicazione;
    EXPECT_NE(a.cartellaApplicazione.back(), '\\');
    const fs::path utente(Utf8InUtf16(a.cartellaUtente));
    EXPECT_EQ(utente.filename(), "Velmarin");
    EXPECT_TRUE(fs::is_directory(utente.parent_path())) << a.cartellaUtente;
    // Where "Carica File" first opens for an installed copy.
    EXPECT_TRUE(fs::is_directory(fs::path(Utf8InUtf16(a.cartellaDocumenti))))
        << a.cartellaDocumenti;
}

}  // namespace
