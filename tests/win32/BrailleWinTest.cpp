// The Braille list of the Win32 window with the real liblouis, through the keyboard, the real
// spooler and the private print server's virtual embosser (scripts/test-windows.sh), against the
// bytes that the Linux build makes of the same file.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BrailleLouis.h"
#include "CatturaWine.h"
#include "DescrizioneFinestra.h"
#include "FinestraDoppia.h"
#include "FormStampa.h"
#include "LeggiFile.h"
#include "RiconoscimentoCodice.h"
#include "TestoPiattaforma.h"
#include "UtenteDomandaCella.h"
#include "WinFormStampa.h"
#include "WinSpooler.h"

using namespace velmarin;
using namespace velmarin::test;
namespace fs = std::filesystem;
using Id = WinFormStampa::Id;

namespace {

// A Unix path from the script as Wine sees it (drive Z:), in wide characters: the name has letters
// beyond ASCII.
fs::path daAmbiente(const wchar_t* nome) {
    const wchar_t* v = _wgetenv(nome);
    if (!v || !*v) return {};
    const std::wstring p = v;
    return fs::path(p.front() == L'/' ? L"Z:" + p : p);
}

const std::string kConferma =
    "Assicurarsi che la stampante sia accesa.\r\nPremere Invio per iniziare, Esc per annullare.";

class BrailleWin : public ::testing::Test {
protected:
    void SetUp() override {
        if (cattura.empty() || testo.empty() || atteso.empty())
            GTEST_SKIP() << "no print server or no Linux build's bytes: run scripts/test-windows.sh";
        std::error_code ec;
        fs::remove_all(base, ec);
        fs::create_directories(app);
        fs::create_directories(utente);
    }
    void TearDown() override {
        chiudi();
        // The window may have made a folder of the test's current.
        fs::current_path(iniziale);
        std::error_code ec;
        fs::remove_all(base, ec);
    }

    // A start of the program: the window, its settings read, on the screen.
    void avvia() {
        chiudi();
        finestra = std::make_unique<WinFormStampa>();
        ASSERT_NE(finestra->hwnd(), nullptr);
        finestra->impostaMessaggi(&box);
        finestra->impostaSelettore(&selettore);
        form = std::make_unique<FormStampa>(
            *finestra, spooler, istanza,
            AmbienteApplicazione{Utf16InUtf8(app.native()), Utf16InUtf8(utente.native())});
        form->braille = &braille;
        finestra->collega(*form);
        ASSERT_TRUE(form->Form_Load());
        finestra->visualizza();
        // As the program does: the tables come after the window is on the screen, from a thread
        // of their own, and the list fills when the window's loop takes their message.
        braille.preparaElenco([f = finestra.get()] { f->elencoBraillePronto(); });
        HWND elenco = GetDlgItem(finestra->hwnd(), Id::IdComboBraille);
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (SendMessageW(elenco, CB_GETCOUNT, 0, 0) <= 2 &&
               std::chrono::steady_clock::now() < limite) {
            pompa();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
        ASSERT_GT(SendMessageW(elenco, CB_GETCOUNT, 0, 0), 2) << "the tables never filled the list";
        pompa();
    }
    void chiudi() {
        form.reset();
        finestra.reset();
        pompa();
    }
    void pompa() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) continue;
            if (finestra) {
                finestra->elabora(m);
            } else {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
        }
    }
    void tasto(UINT vk, bool conAlt = false) {
        HWND focus = GetFocus();
        ASSERT_NE(focus, nullptr);
        const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
        const LPARAM alt = conAlt ? (1 << 29) : 0;
        PostMessageW(focus, conAlt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1 | (scan << 16) | alt);
        PostMessageW(focus, conAlt ? WM_SYSKEYUP : WM_KEYUP, vk,
                     1 | (scan << 16) | alt | 0xC0000000u);
        pompa();
    }
    int idFocus() {
        HWND f = GetFocus();
        if (f && GetParent(f) && GetParent(f) != finestra->hwnd()) f = GetParent(f);
        return f ? GetDlgCtrlID(f) : 0;
    }
    std::string ini() const { return leggiFile(app / "Velmarin.ini"); }

    const fs::path base =
        fs::temp_directory_path() / ("velmarin-braille-win-" + std::to_string(GetCurrentProcessId()));
    const fs::path app = base / "app", utente = base / "utente";
    const fs::path iniziale = fs::current_path();
    const fs::path testo = daAmbiente(L"VELMARIN_TEST_BRAILLE_TESTO");
    const fs::path atteso = daAmbiente(L"VELMARIN_TEST_BRAILLE_ATTESO");
    CatturaWine cattura;
    WinSpooler spooler;
    IstanzaDoppia istanza;
    MessaggiRegistrati box;
    SelettoreDoppio selettore;
    BrailleLouis braille;
    std::unique_ptr<WinFormStampa> finestra;
    std::unique_ptr<FormStampa> form;
};

TEST_F(BrailleWin, ChosenByKeyboardATextReachesTheEmbosserAsTheLinuxBuildTranslatesIt) {
    avvia();
    finestra->impostaTesto(Controllo::ComboStampanti, cattura.stampante());
    // Alt+B reaches the list, which starts at "Nessuna traduzione"; Down shows the first table.
    tasto('B', true);
    ASSERT_EQ(idFocus(), Id::IdComboBraille);
    EXPECT_EQ(finestra->tabellaBraille(), kNessunaTraduzione);
    tasto(VK_DOWN);
    ASSERT_EQ(finestra->tabellaBraille(), "Italiano, 6 punti");
    // Tab goes on from the list, through the page numbers' row, to "Carica File"; Enter presses it.
    selettore.scelte = {Utf16InUtf8(testo.native())};
    tasto(VK_TAB);
    ASSERT_EQ(idFocus(), Id::IdComboNumeriPagina);
    tasto(VK_TAB);
    ASSERT_EQ(idFocus(), Id::IdTxtPrimaPagina);
    tasto(VK_TAB);
    ASSERT_EQ(idFocus(), Id::IdcmdCaricaFile);
    tasto(VK_RETURN);
    ASSERT_FALSE(box.mostrati.empty());
    EXPECT_EQ(box.mostrati.front().testo, kConferma);
    const std::string linux = leggiFile(atteso);
    ASSERT_NE(linux.find(".PERCH= LA CITT( ! COS/"), std::string::npos) << linux;
    const std::string ricevuto = cattura.prossima();
    EXPECT_EQ(ricevuto, linux) << "the Linux build's bytes for the same file";
    EXPECT_NE(box.mostrati.back().testo.find("Italiano, 6 punti"), std::string::npos)
        << box.mostrati.back().testo;

    // "Chiudi" keeps the choice as its query and file; the next start shows it again.
    form->CmdChiudi_Click();
    EXPECT_NE(ini().find("TabellaBraille=language:it type:literary dots:6"), std::string::npos)
        << ini();
    box.mostrati.clear();
    avvia();
    EXPECT_EQ(finestra->tabellaBraille(), "Italiano, 6 punti");
    EXPECT_TRUE(box.mostrati.empty());
}

// The page numbers chosen by keyboard in the Win32 window: the same bytes as the Linux build's
// traduci with --numeri-pagina basso --fronte-retro.
TEST_F(BrailleWin, NumbersAtTheBottomAndInterpointGiveTheLinuxBuildsBytes) {
    const fs::path attesoBasso = daAmbiente(L"VELMARIN_TEST_BRAILLE_ATTESO_BASSO");
    if (attesoBasso.empty()) GTEST_SKIP() << "no Linux build's bytes: run scripts/test-windows.sh";
    avvia();
    finestra->impostaTesto(Controllo::ComboStampanti, cattura.stampante());
    tasto('B', true);
    tasto(VK_DOWN);
    ASSERT_EQ(finestra->tabellaBraille(), "Italiano, 6 punti");
    // Alt+N reaches the list of the number's place; Down goes from "In alto" to "In basso".
    tasto('N', true);
    ASSERT_EQ(idFocus(), Id::IdComboNumeriPagina);
    tasto(VK_DOWN);
    EXPECT_EQ(finestra->numerazione().numeri, "basso");
    // Alt+F turns interpoint on.
    tasto('F', true);
    ASSERT_EQ(idFocus(), Id::IdChkFronteRetro);
    EXPECT_TRUE(finestra->numerazione().fronteRetro);
    selettore.scelte = {Utf16InUtf8(testo.native())};
    tasto('C', true);
    ASSERT_FALSE(box.mostrati.empty());
    EXPECT_EQ(box.mostrati.front().testo, kConferma);
    const std::string linux = leggiFile(attesoBasso);
    // The Linux bytes are those of the options: the number at the bottom right, a blank page
    // making the copy even.
    ASSERT_NE(linux.find(std::string(25, ' ') + "#A\r\n\f"), std::string::npos) << linux;
    ASSERT_EQ(linux.substr(linux.size() - 2), "\f\f") << linux;
    EXPECT_EQ(cattura.prossima(), linux) << "the Linux build's bytes for the same file";
    EXPECT_NE(box.mostrati.back().testo.find("numero di pagina in basso, dal 1"), std::string::npos)
        << box.mostrati.back().testo;
    EXPECT_NE(box.mostrati.back().testo.find("fronte e retro"), std::string::npos)
        << box.mostrati.back().testo;

    // "Chiudi" keeps both, changed by the user, in the settings file.
    form->CmdChiudi_Click();
    EXPECT_NE(ini().find("NumeriPagina=basso"), std::string::npos) << ini();
    EXPECT_NE(ini().find("FronteRetro=si"), std::string::npos) << ini();
}

TEST_F(BrailleWin, ATableGoneFromTheSettingsIsToldOnce) {
    std::ofstream(app / "Velmarin.ini", std::ios::binary)
        << "TabellaBraille=language:xx\r\nFileTabellaBraille=C:\\tabelle\\xx.ctb\r\n";
    avvia();
    EXPECT_EQ(finestra->tabellaBraille(), kNessunaTraduzione);
    ASSERT_EQ(box.mostrati.size(), 1u);
    EXPECT_EQ(box.mostrati[0].testo,
              "La tabella braille scelta l'ultima volta non c'è più:\r\n"
              "C:\\tabelle\\xx.ctb (language:xx).\r\nI file di testo vengono inviati senza "
              "traduzione (\"Nessuna traduzione\"); un'altra tabella si sceglie nell'elenco "
              "Braille.");
    form->CmdChiudi_Click();
    EXPECT_EQ(ini().find("TabellaBraille"), std::string::npos) << ini();
    box.mostrati.clear();
    avvia();
    EXPECT_TRUE(box.mostrati.empty()) << "told once";
}

// Alt+D and, in each box, the cell that en-us-brf.dis gives the code asked, as liblouis reads it:
// the recognition names it, and Enter keeps it in the settings.
TEST_F(BrailleWin, TheCellsOfEnUsBrfTypedInTheBoxesFindItAndEnterKeepsIt) {
    avvia();
    std::array<int, 256> celle{};
    bool trovato = false;
    for (const CodiceCandidato& c : braille.codiciEmbosser())
        if (c.nome == "en-us-brf.dis") {
            celle = c.celle;
            trovato = true;
        }
    ASSERT_TRUE(trovato) << "liblouis has no en-us-brf.dis beside the test";
    std::vector<int> chiesti;
    UtenteDomandaCella utente(
        GetCurrentThreadId(),
        [&](const UtenteDomandaCella::Vista& v) -> std::optional<std::string> {
            const std::string segno = "la cella del codice ";
            const std::size_t p = v.domanda.find(segno);
            if (p == std::string::npos) return std::nullopt;
            const int codice = std::atoi(v.domanda.c_str() + p + segno.size());
            if (codice < kPrimoCodiceChiesto || codice > 255) return std::nullopt;
            chiesti.push_back(codice);
            return celle[codice] > 0 ? PuntiInTesto(static_cast<unsigned>(celle[codice])) : "0";
        },
        6);
    box.risposte = {true, true};  // the result; keep it
    tasto('D', true);
    const auto viste = utente.ferma();
    ASSERT_FALSE(viste.empty());
    EXPECT_EQ(chiesti.size(), viste.size()) << "every box asked a code";
    ASSERT_EQ(box.mostrati.size(), 3u);
    EXPECT_EQ(box.mostrati[0].testo.rfind("Corrispondono a tutte le " +
                                              std::to_string(chiesti.size()) +
                                              " celle indicate 2 codici uguali in ogni cella: "
                                              "en-us-brf.dis e ru-brf.dis.",
                                          0),
              0u)
        << box.mostrati[0].testo;
    EXPECT_NE(box.mostrati[1].testo.find("Conservare en-us-brf.dis"), std::string::npos)
        << box.mostrati[1].testo;
    EXPECT_EQ(box.mostrati[2].testo.rfind("Il codice dell'embosser ora è en-us-brf.dis, nel file ", 0),
              0u)
        << box.mostrati[2].testo;
    EXPECT_NE(ini().find("CodiceBraille=en-us-brf.dis\r\n"), std::string::npos) << ini();
    EXPECT_FALSE(finestra->scaricata());
}

}  // namespace
