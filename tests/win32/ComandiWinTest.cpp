// The exe's commands under Wine, against the private print server of scripts/test-windows.sh:
// what they send compared with what the buttons' commands send over the same spooler, their
// output and their exit statuses.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CatturaWine.h"
#include "FinestraDoppia.h"
#include "FormStampa.h"
#include "TestoPiattaforma.h"
#include "Invio.h"
#include "WinSpooler.h"
#include "LeggiFile.h"

using namespace velmarin;
using namespace velmarin::test;
namespace fs = std::filesystem;

namespace {

struct Risultato {
    DWORD stato = 0xFFFFFFFF;
    std::string uscita, errori;
};

// Reads a pipe to its end on a thread of its own, so that neither pipe can fill and stall the
// program.
class Lettore {
public:
    explicit Lettore(HANDLE h) : filo_([this, h] {
          char buf[4096];
          DWORD n = 0;
          while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) testo_.append(buf, n);
          CloseHandle(h);
      }) {}
    std::string fine() {
        filo_.join();
        return testo_;
    }

private:
    std::string testo_;
    std::thread filo_;
};

// The built exe with these arguments, in `cartella`, its standard input from `ingresso` and its
// output and errors through pipes, as a script runs it.
Risultato esegui(const std::string& argomenti, const fs::path& cartella,
                 const std::string& ingresso = {}) {
    SECURITY_ATTRIBUTES ereditabile{sizeof ereditabile, nullptr, TRUE};
    HANDLE inLegge, inScrive, outLegge, outScrive, errLegge, errScrive;
    CreatePipe(&inLegge, &inScrive, &ereditabile, 0);
    CreatePipe(&outLegge, &outScrive, &ereditabile, 0);
    CreatePipe(&errLegge, &errScrive, &ereditabile, 0);
    for (HANDLE h : {inScrive, outLegge, errLegge}) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inLegge;
    si.hStdOutput = outScrive;
    si.hStdError = errScrive;
    // Wine sees the Unix root as drive Z:.
    const fs::path exe = fs::path("Z:" VELMARIN_PROGRAMMA).make_preferred();
    std::wstring riga = L"\"" + exe.wstring() + L"\" " + Utf8InUtf16(argomenti);
    PROCESS_INFORMATION pi{};
    Risultato r;
    const BOOL avviato = CreateProcessW(exe.c_str(), riga.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, cartella.c_str(), &si, &pi);
    for (HANDLE h : {inLegge, outScrive, errScrive}) CloseHandle(h);
    if (!avviato) {
        for (HANDLE h : {inScrive, outLegge, errLegge}) CloseHandle(h);
        ADD_FAILURE() << "cannot start " << exe.string();
        return r;
    }
    Lettore uscita(outLegge), errori(errLegge);
    DWORD scritti = 0;
    if (!ingresso.empty())
        WriteFile(inScrive, ingresso.data(), static_cast<DWORD>(ingresso.size()), &scritti, nullptr);
    CloseHandle(inScrive);
    WaitForSingleObject(pi.hProcess, 120000);
    GetExitCodeProcess(pi.hProcess, &r.stato);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    r.uscita = uscita.fine();
    r.errori = errori.fine();
    return r;
}

std::string minuscole(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A box's text as the terminal writes it.
std::string comeRighe(std::string testo) {
    std::string s;
    for (std::size_t i = 0; i < testo.size(); ++i)
        if (!(testo[i] == '\r' && i + 1 < testo.size() && testo[i + 1] == '\n')) s += testo[i];
    return s + "\n";
}

// The real spooler, with the file being sent changed under the sender at every write that fills
// its block, after the file's length was taken.
struct WinSpoolerCheCambia : WinSpooler {
    std::function<void()> cambia;
    int volte = 0;
    EsitoSpooler scrivi(Handle h, std::string_view dati) override {
        // Bounded, so that a sender that chases the file's growth still ends here.
        if (cambia && ++volte <= 400) cambia();
        return WinSpooler::scrivi(h, dati);
    }
};

class ComandiWin : public ::testing::Test {
protected:
    void SetUp() override {
        if (cattura_.empty()) GTEST_SKIP() << "no print server: run scripts/test-windows.sh";
        stampante_ = cattura_.stampante();
        for (const fs::path& d : {programma_, bottoni_, app_, utente_}) {
            fs::remove_all(d);
            fs::create_directories(d);
        }
    }
    void TearDown() override {
        form_.reset();
        fs::current_path(iniziale_);
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    std::vector<std::string> prossime(std::size_t n) { return cattura_.prossime(n); }

    // The buttons' commands over the real spooler, in their own folder.
    FormStampa& form() {
        if (!form_) {
            form_ = std::make_unique<FormStampa>(
                finestra_, spooler_, istanza_,
                AmbienteApplicazione{Utf16InUtf8(app_.native()), Utf16InUtf8(utente_.native())});
            EXPECT_TRUE(form_->Form_Load());
        }
        fs::current_path(bottoni_);
        return *form_;
    }

    const fs::path base_ = fs::temp_directory_path() /
                           ("velmarin-comandi-" + std::to_string(GetCurrentProcessId()));
    const fs::path programma_ = base_ / "programma", bottoni_ = base_ / "bottoni",
                   app_ = base_ / "app", utente_ = base_ / "utente";
    const fs::path iniziale_ = fs::current_path();
    CatturaWine cattura_;
    std::string stampante_;
    WinSpoolerCheCambia spooler_;
    IstanzaDoppia istanza_;
    FinestraDoppia finestra_;
    std::unique_ptr<FormStampa> form_;
};

TEST_F(ComandiWin, TheExesCommandsSendWhatTheButtonsSend) {
    const Risultato tabella =
        esegui("tabella --stampante " + stampante_ + " --caratteri 40 --righe 10 --si", programma_);
    ASSERT_EQ(tabella.stato, 0u) << tabella.errori;
    EXPECT_EQ(tabella.errori, "");
    const std::string delProgramma = prossime(1).at(0);

    FormStampa& bottoni = form();  // start-up first: it puts the default printer in the box
    finestra_.testi[Controllo::ComboStampanti] = stampante_;
    finestra_.testi[Controllo::TxtCaratteri] = "40";
    finestra_.testi[Controllo::TxtRighe] = "10";
    ASSERT_EQ(bottoni.CmdStampa_Click(), EsitoComando::Riuscito);
    EXPECT_EQ(prossime(1).at(0), delProgramma);
    EXPECT_NE(delProgramma.size(), 1938u) << "the values given, not the defaults";
    ASSERT_FALSE(finestra_.box.mostrati.empty());
    EXPECT_EQ(tabella.uscita, comeRighe(finestra_.box.mostrati.back().testo));
    const std::string copia = stampante_ + ".txt";
    EXPECT_EQ(leggiFile(programma_ / copia), leggiFile(bottoni_ / copia));

    for (const fs::path& d : {programma_, bottoni_}) {
        std::ofstream(d / "testo.txt", std::ios::binary) << "uno  \r\ndue\r\n\r\n tre";
        std::ofstream(d / "lavoro.prn", std::ios::binary) << std::string("\x1b@\x00riga\n\xff", 9);
    }
    const Risultato invia = esegui("invia testo.txt lavoro.prn --copie 2 --stampante " +
                                       stampante_ + " --si",
                                   programma_);
    ASSERT_EQ(invia.stato, 0u) << invia.errori;
    const auto inviati = prossime(4);
    finestra_.box.mostrati.clear();
    finestra_.testi[Controllo::txtCopie] = "2";
    ASSERT_EQ(bottoni.CaricaFileDati({Utf16InUtf8((bottoni_ / "testo.txt").native()),
                                     Utf16InUtf8((bottoni_ / "lavoro.prn").native())}),
              EsitoComando::Riuscito);
    EXPECT_EQ(prossime(4), inviati);
    EXPECT_EQ(inviati.at(2), std::string("\x1b@\x00riga\n\xff", 9));
    std::string riepiloghi;
    for (const auto& b : finestra_.box.mostrati)
        if (b.titolo == "Riepilogo:") riepiloghi += comeRighe(b.testo);
    // The same summaries, but for the folder each one's files are in.
    const std::string dalProgramma = Utf16InUtf8(programma_.native());
    const std::string daiBottoni = Utf16InUtf8(bottoni_.native());
    std::string attese = riepiloghi;
    for (std::size_t p; (p = attese.find(daiBottoni)) != std::string::npos;)
        attese.replace(p, daiBottoni.size(), dalProgramma);
    EXPECT_EQ(invia.uscita, attese);

    const Risultato elenco = esegui("stampanti", programma_);
    ASSERT_EQ(elenco.stato, 0u) << elenco.errori;
    std::string atteso;
    for (const auto& nome : finestra_.stampanti)
        atteso += nome + (nome == bottoni.Modulo1().StampantePredefinita() ? " (predefinita)" : "") +
                  "\n";
    EXPECT_EQ(elenco.uscita, atteso);
    EXPECT_NE(atteso.find(" (predefinita)"), std::string::npos);
}

// Wine's AbortPrinter and SetJob ignore the request: a withdrawn job's blocks handed over still
// print there, where Windows deletes them.
bool sottoWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A text file that grows while it is sent goes out as it was when it was opened, and ends; one cut
// shorter is withdrawn and told, never summarised as printed.
TEST_F(ComandiWin, ATextFileChangedWhileSentGoesOutAsOpenedWhenGrownAndIsWithdrawnWhenCut) {
    std::string righe;
    while (righe.size() < (4u << 20)) righe += std::string(78, 'x') + "\r\n";
    const fs::path p = bottoni_ / "grande.txt";
    const std::string percorso = Utf16InUtf8(p.native());
    FormStampa& bottoni = form();
    finestra_.testi[Controllo::ComboStampanti] = stampante_;

    std::ofstream(p, std::ios::binary) << righe;
    spooler_.cambia = [&] {
        std::ofstream(p, std::ios::binary | std::ios::app) << std::string(4 << 10, 'y') << "\r\n";
    };
    EXPECT_EQ(bottoni.CaricaFileDati({percorso}), EsitoComando::Riuscito);
    EXPECT_GT(spooler_.volte, 0);
    EXPECT_GT(fs::file_size(p), righe.size());
    const std::string inviato = prossime(1).at(0);
    EXPECT_TRUE(inviato == righe + "\f")
        << "sent " << inviato.size() << " bytes for a file of " << righe.size();

    std::ofstream(p, std::ios::binary | std::ios::trunc) << righe;
    spooler_.volte = 0;
    spooler_.cambia = [&] {
        if (fs::file_size(p) > 10) fs::resize_file(p, 10);
    };
    finestra_.box.mostrati.clear();
    EXPECT_EQ(bottoni.CaricaFileDati({percorso}), EsitoComando::ErroreFile);
    spooler_.cambia = nullptr;
    EXPECT_GT(spooler_.volte, 0) << "the file was read whole before any write";
    std::string detto;
    for (const auto& b : finestra_.box.mostrati) {
        detto += b.titolo + ": " + b.testo + "\n";
        EXPECT_NE(b.titolo, "Riepilogo:") << b.testo;
        EXPECT_EQ(b.testo.find("Stampat"), std::string::npos) << b.testo;
    }
    EXPECT_NE(detto.find(MessaggioFileIlleggibile(percorso, "il file si è accorciato durante l'invio")),
              std::string::npos)
        << detto;

    // A later job: once it has arrived, whatever the withdrawn one left has too.
    std::ofstream(bottoni_ / "dopo.txt", std::ios::binary) << "dopo\r\n";
    EXPECT_EQ(bottoni.CaricaFileDati({Utf16InUtf8((bottoni_ / "dopo.txt").native())}),
              EsitoComando::Riuscito);
    const std::vector<std::string> arrivati = cattura_.finoA("dopo\r\n\f");
    ASSERT_FALSE(arrivati.empty());
    EXPECT_EQ(arrivati.back(), "dopo\r\n\f");
    EXPECT_LE(arrivati.size(), 2u) << "more than the withdrawn job and the later one";
    if (arrivati.size() > 1) {
        EXPECT_LT(arrivati[0].size(), righe.size()) << "a whole copy of a file cut while sent";
        if (!sottoWine()) ADD_FAILURE() << "the withdrawn job reached the device";
    }
}

// A file as Notepad writes UTF-8 (with or without its mark) reaches the embosser in the system's
// ANSI code page, one code a character, and what that page lacks is told.
TEST_F(ComandiWin, AUtf8TextFileReachesTheEmbosserInTheAnsiCodePage) {
    if (GetACP() != 1252) GTEST_SKIP() << "the bytes are written for code page 1252, not " << GetACP();
    const std::string testo = "Perch\xC3\xA9 la citt\xC3\xA0 \xC3\xA8 cos\xC3\xAC bella?\r\n"
                              "\xE2\x82\xAC \xE2\x86\x92 fine\r\n";
    std::ofstream(programma_ / "senza.txt", std::ios::binary) << testo;
    std::ofstream(programma_ / "marca.txt", std::ios::binary) << "\xEF\xBB\xBF" + testo;
    const Risultato r =
        esegui("invia senza.txt marca.txt --si --stampante " + stampante_, programma_);
    ASSERT_EQ(r.stato, 0u) << r.errori;
    const std::string atteso = "Perch\xE9 la citt\xE0 \xE8 cos\xEC bella?\r\n\x80 ? fine\r\n\x0c";
    EXPECT_EQ(prossime(2), (std::vector<std::string>{atteso, atteso}));
    EXPECT_NE(r.errori.find("senza un codice nella code page 1252 dell'embosser"), std::string::npos)
        << r.errori;
    EXPECT_NE(r.errori.find("\xE2\x86\x92 (U+2192)"), std::string::npos) << r.errori;
}

// Under Wine the spooler hands every job to its print server at once and forgets it: every table
// is summarised as printed, never as a job whose arrival nobody could tell, however soon after
// its end the queue is asked.
TEST_F(ComandiWin, EveryTableJobIsSummarisedAsPrinted) {
    FormStampa& bottoni = form();
    finestra_.testi[Controllo::ComboStampanti] = stampante_;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        finestra_.box.mostrati.clear();
        EXPECT_EQ(bottoni.CmdStampa_Click(), EsitoComando::Riuscito);
        ASSERT_FALSE(finestra_.box.mostrati.empty());
        const std::string& riepilogo = finestra_.box.mostrati.back().testo;
        EXPECT_EQ(riepilogo.rfind("Stampa conclusa.\r\n", 0), 0u) << riepilogo;
        EXPECT_EQ(riepilogo.find("non si è potuto sapere"), std::string::npos) << riepilogo;
        EXPECT_EQ(prossime(1).at(0).size(), 1938u);
    }
}

// Wine's spooler tells nothing of a paused or rejecting CUPS queue, so a job it refuses cannot be
// made here: the print failure's status is the Linux tests' to check.
TEST_F(ComandiWin, ExitStatusesTellSuccessRefusalAndFileFailureApart) {
    struct Caso {
        std::string argomenti, ingresso;
        DWORD stato;
        const char* negliErrori;
    } casi[] = {
        {"--pippo", "", 2, "opzione sconosciuta: --pippo"},
        {"tabella --stampante " + stampante_, "n\r\n", 3, "Premere Invio per iniziare"},
        {"invia manca.txt --si", "", 5, "manca.txt"},
        {"tabella --si --caratteri 7", "", 3, "meno di 8 caratteri"},
        // A name that is not exactly an installed printer's sends nothing, wherever it runs.
        {"tabella --si --stampante " + minuscole(stampante_), "", 4, "non è installata"},
        {"stampa", "", 2, "comando sconosciuto: stampa"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.argomenti);
        const Risultato r = esegui(c.argomenti, programma_, c.ingresso);
        EXPECT_EQ(r.stato, c.stato) << r.errori;
        EXPECT_NE(r.errori.find(c.negliErrori), std::string::npos) << r.errori;
        EXPECT_EQ(r.uscita, "");
        // Every line on standard error carries the program's name.
        for (std::size_t inizio = 0; inizio < r.errori.size();) {
            EXPECT_EQ(r.errori.compare(inizio, 10, "velmarin: "), 0) << r.errori.substr(inizio);
            const std::size_t fine = r.errori.find('\n', inizio);
            inizio = fine == std::string::npos ? r.errori.size() : fine + 1;
        }
    }
    EXPECT_TRUE(cattura_.nienteDiNuovo()) << "a refused or failed command reached the device";
}

// Started with no console and no streams (a shortcut on the desktop, the Run box), the exe asks
// and tells in boxes: the question with OK and Annulla, what it would have written at the end.
TEST_F(ComandiWin, WithNoConsoleTheQuestionAndTheMessagesComeInBoxes) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;  // all three none
    const fs::path exe = fs::path("Z:" VELMARIN_PROGRAMMA).make_preferred();
    std::wstring riga = L"\"" + exe.wstring() + L"\" tabella --caratteri 7 --stampante " +
                        Utf8InUtf16(stampante_);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(exe.c_str(), riga.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                               nullptr, programma_.c_str(), &si, &pi));
    // The box titled so, its text; then OK pressed in it.
    auto rispondi = [&](const wchar_t* titolo) {
        HWND box = nullptr;
        for (int i = 0; i < 600 && !box; ++i) {
            box = FindWindowW(L"#32770", titolo);
            if (!box) Sleep(50);
        }
        if (!box) return std::string("(no box)");
        wchar_t testo[2048] = {};
        GetDlgItemTextW(box, 0xFFFF, testo, 2048);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return Utf16InUtf8(testo);
    };
    EXPECT_EQ(rispondi(L"Avviso"),
              "Assicurarsi che la stampante sia accesa.\nPremere Invio per iniziare, Esc per annullare.");
    // A box needs no program's name before its lines.
    const std::string detto = rispondi(L"Velmarin");
    EXPECT_NE(detto.find("meno di 8 caratteri"), std::string::npos) << detto;
    EXPECT_EQ(detto.find("velmarin:"), std::string::npos) << detto;
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD stato = 0;
    GetExitCodeProcess(pi.hProcess, &stato);
    EXPECT_EQ(stato, 3u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

}  // namespace
