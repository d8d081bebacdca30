// The command line: what each form asks for, how a terminal hears of long work, and the real
// program's answers when there is no display to open a window on.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Avanzamento.h"
#include "FinestraTerminale.h"
#include "CartellaProva.h"
#include "LeggiFile.h"
#include "RigaDiComando.h"

using namespace velmarin;
using Azione = RichiestaRiga::Azione;
namespace fs = std::filesystem;

namespace {

const OpzioniToolkit kQt{{"platform", "style"}, {"reverse"}};
// The files that the cases take to be there.
bool esistono(const std::string& p) {
    return p == "tabella.txt" || p == "x.txt" || p == "/d/a.txt" || p == "./tabella";
}

struct Caso {
    std::vector<std::string> argomenti;
    Azione attesa;
    const char* nelErrore;
};

TEST(RigaDiComando, EachFormAsksForItsAction) {
    const Caso casi[] = {
        {{}, Azione::Finestra, ""},
        {{"-h"}, Azione::Aiuto, ""},
        {{"--help"}, Azione::Aiuto, ""},
        {{"--version", "--help"}, Azione::Aiuto, ""},
        {{"-v"}, Azione::Versione, ""},
        {{"--version"}, Azione::Versione, ""},
        {{"tabella", "--help"}, Azione::Aiuto, ""},
        // Qt's own options reach QApplication untouched; with a command they are not Velmarin's.
        {{"-platform", "offscreen"}, Azione::Finestra, ""},
        {{"-style=fusion", "-reverse"}, Azione::Finestra, ""},
        {{"tabella", "-platform", "x"}, Azione::Errore, "opzione sconosciuta: -platform"},
        {{"--pippo"}, Azione::Errore, "opzione sconosciuta: --pippo"},
        {{"-x=1"}, Azione::Errore, "opzione sconosciuta: -x"},
        {{"-platform"}, Azione::Errore, "opzione non valida"},
        {{"tabella", "--righe"}, Azione::Errore, "opzione non valida: manca il valore dopo --righe"},
        // Files for the window to send; a file named like a command after "--".
        {{"tabella.txt"}, Azione::Finestra, ""},
        {{"--", "tabella"}, Azione::Finestra, ""},
        {{"./tabella"}, Azione::Finestra, ""},
        // A first word that is neither a command nor a file is a command mistyped; only the
        // first one is judged, and "--" says that what follows are files.
        {{"stampa"}, Azione::Errore, "comando sconosciuto: stampa (e nessun file ha questo nome)\n"
                                     "comandi: tabella, invia, stampanti"},
        {{"-platform", "xcb", "Tabella"}, Azione::Errore, "comando sconosciuto: Tabella"},
        {{"tabella.txt", "manca.txt"}, Azione::Finestra, ""},
        {{"--", "manca.txt"}, Azione::Finestra, ""},
        {{"tabella"}, Azione::Tabella, ""},
        {{"invia", "a.txt"}, Azione::Invia, ""},
        {{"stampanti"}, Azione::Stampanti, ""},
        {{"invia"}, Azione::Errore, "manca il file da inviare"},
        {{"invia", "--si"}, Azione::Errore, "manca il file da inviare"},
        {{"tabella", "a.txt"}, Azione::Errore, "argomento inatteso: a.txt"},
        {{"stampanti", "x"}, Azione::Errore, "argomento inatteso: x"},
        {{"stampanti", "--si"}, Azione::Errore, "opzione non prevista per stampanti: --si"},
        {{"tabella", "--copie", "2"}, Azione::Errore, "opzione non prevista per tabella: --copie"},
        {{"invia", "a", "--unicode"}, Azione::Errore, "opzione non prevista per invia: --unicode"},
        {{"tabella", "--braille", "x"}, Azione::Errore, "opzione non prevista per tabella: --braille"},
        // The braille translation's commands.
        {{"tabelle-braille"}, Azione::TabelleBraille, ""},
        {{"tabelle-braille", "x"}, Azione::Errore, "argomento inatteso: x"},
        {{"traduci", "a.txt", "b.txt", "--unicode"}, Azione::Traduci, ""},
        {{"traduci"}, Azione::Errore, "manca il file da tradurre"},
        {{"traduci", "a.txt", "b.txt", "-o", "c.brf"}, Azione::Errore, "-o vale per un file solo"},
        {{"traduci", "a.txt", "--si"}, Azione::Errore, "opzione non prevista per traduci: --si"},
        {{"traduci", "a.txt", "--copie", "2"}, Azione::Errore, "opzione non prevista per traduci"},
        {{"riconosci-codice"}, Azione::RiconosciCodice, ""},
        {{"riconosci-codice", "--risposte", "36=1246", "--si", "--codepage", "850"},
         Azione::RiconosciCodice, ""},
        {{"riconosci-codice", "a.txt"}, Azione::Errore, "argomento inatteso: a.txt"},
        {{"riconosci-codice", "--codice-braille", "de-de.dis"}, Azione::Errore,
         "opzione non prevista per riconosci-codice: --codice-braille"},
        {{"traduci", "a.txt", "--risposte", "36=1"}, Azione::Errore,
         "opzione non prevista per traduci: --risposte"},
        {{"--stampante", "E"}, Azione::Errore, "opzione non prevista per la finestra: --stampante"},
        {{"tabella", "--si=no"}, Azione::Errore, "l'opzione --si non prende valori"},
        {{"stampanti", "--codepage", "850"}, Azione::Errore,
         "opzione non prevista per stampanti: --codepage"},
        {{"--codepage=850"}, Azione::Errore, "opzione non prevista per la finestra: --codepage"},
        // The braille pages' numbers, for the commands that translate.
        {{"traduci", "a.txt", "--numeri-pagina", "sinistra"}, Azione::Errore,
         "valore non valido per --numeri-pagina: sinistra (no, alto o basso)"},
        {{"invia", "a.txt", "--pagine-stampa=forse"}, Azione::Errore,
         "valore non valido per --pagine-stampa: forse (si o no)"},
        {{"invia", "a.txt", "--fronte-retro=2"}, Azione::Errore,
         "valore non valido per --fronte-retro: 2 (si o no)"},
        {{"tabella", "--fronte-retro"}, Azione::Errore,
         "opzione non prevista per tabella: --fronte-retro"},
        {{"tabella", "--prima-pagina", "3"}, Azione::Errore,
         "opzione non prevista per tabella: --prima-pagina"},
        {{"--numeri-pagina", "no"}, Azione::Errore, "opzione non prevista per la finestra"},
    };
    for (const Caso& c : casi) {
        std::string riga;
        for (const auto& a : c.argomenti) riga += a + " ";
        SCOPED_TRACE(riga);
        const RichiestaRiga r = LeggiRigaDiComando(c.argomenti, kQt, esistono);
        EXPECT_EQ(r.azione, c.attesa);
        EXPECT_NE(r.errore.find(c.nelErrore), std::string::npos) << r.errore;
        if (c.attesa != Azione::Errore) {
            EXPECT_TRUE(r.errore.empty());
        }
    }
}

TEST(RigaDiComando, TheTranslationsOptionsAreTakenAsTyped) {
    const RichiestaRiga i = LeggiRigaDiComando(
        {"invia", "a.txt", "--braille", "Inglese UEB, abbreviato", "--codice-braille=de-de.dis",
         "--caratteri", "32", "--righe", "25"});
    ASSERT_EQ(i.azione, Azione::Invia) << i.errore;
    EXPECT_EQ(i.braille, "Inglese UEB, abbreviato");
    EXPECT_EQ(i.codiceBraille, "de-de.dis");
    EXPECT_EQ(i.caratteri, "32");
    EXPECT_EQ(i.righe, "25");
    const RichiestaRiga t = LeggiRigaDiComando({"traduci", "a.txt", "-o", "b.brf", "--unicode"});
    ASSERT_EQ(t.azione, Azione::Traduci) << t.errore;
    EXPECT_EQ(t.uscita, "b.brf");
    EXPECT_TRUE(t.unicode);
    EXPECT_EQ(t.file, std::vector<std::string>{"a.txt"});
    EXPECT_FALSE(t.numeriPagina || t.pagineStampa || t.primaPagina || t.fronteRetro);

    const RichiestaRiga n = LeggiRigaDiComando({"traduci", "a.txt", "--numeri-pagina", "basso",
                                                "--pagine-stampa=no", "--prima-pagina", " 07",
                                                "--fronte-retro"});
    ASSERT_EQ(n.azione, Azione::Traduci) << n.errore;
    EXPECT_EQ(n.numeriPagina, "basso");
    EXPECT_EQ(n.pagineStampa, "no");
    EXPECT_EQ(n.primaPagina, " 07") << "judged as the box's text is";
    EXPECT_EQ(n.fronteRetro, true);
    EXPECT_EQ(LeggiRigaDiComando({"invia", "a.txt", "--fronte-retro=no"}).fronteRetro, false);

    const RichiestaRiga r = LeggiRigaDiComando({"riconosci-codice", "--risposte=36=1246,64=4"});
    ASSERT_EQ(r.azione, Azione::RiconosciCodice) << r.errore;
    EXPECT_EQ(r.risposte, "36=1246,64=4");
}

TEST(RigaDiComando, OptionsGiveTheBoxesTextsAsTypedAndFilesKeepTheirOrder) {
    const RichiestaRiga t = LeggiRigaDiComando(
        {"tabella", "--caratteri", " 7.9 ", "--righe", "-3", "-stampante=Tattile", "--si"});
    ASSERT_EQ(t.azione, Azione::Tabella);
    EXPECT_EQ(t.caratteri, " 7.9 ");
    EXPECT_EQ(t.righe, "-3");  // a value, though it begins with a dash
    EXPECT_EQ(t.stampante, "Tattile");
    EXPECT_EQ(t.copie, std::nullopt);
    EXPECT_EQ(t.codePage, std::nullopt);
    EXPECT_TRUE(t.si);
    EXPECT_EQ(LeggiRigaDiComando({"tabella", "--codepage", " cp850"}).codePage, " cp850");
    EXPECT_EQ(LeggiRigaDiComando({"invia", "a.txt", "--codepage=437"}).codePage, "437");

    const RichiestaRiga i =
        LeggiRigaDiComando({"invia", "b.txt", "--copie=", "a.brf", "--", "--strano", "-"});
    ASSERT_EQ(i.azione, Azione::Invia);
    EXPECT_EQ(i.copie, "");
    EXPECT_FALSE(i.si);
    EXPECT_EQ(i.file, (std::vector<std::string>{"b.txt", "a.brf", "--strano", "-"}));

    EXPECT_EQ(LeggiRigaDiComando({"--", "tabella", "x.txt"}, kQt, esistono).file,
              (std::vector<std::string>{"tabella", "x.txt"}));
    EXPECT_EQ(LeggiRigaDiComando({"-platform", "xcb", "/d/a.txt"}, kQt, esistono).file,
              std::vector<std::string>{"/d/a.txt"});
}

// A terminal that someone reads, keeping what is written on standard error.
struct TerminaleRegistrato : Terminale {
    std::vector<std::string> errori;
    void scriviUscita(const std::string&) override {}
    void scriviErrore(const std::string& testo) override { errori.push_back(testo); }
    bool erroreInterattivo() const override { return true; }
    bool conferma() override { return true; }
    bool interrotto() const override { return false; }
};

// The progress of a send is said every few seconds; the wait for the printer, whose length nobody
// knows, once, when it has lasted a second, even right after a line of progress.
TEST(AvanzamentoSulTerminale, TheWaitForThePrinterIsSaidOnceWhenItHasLastedASecond) {
    using namespace std::chrono_literals;
    using Orologio = std::chrono::steady_clock;
    TerminaleRegistrato terminale;
    FinestraTerminale finestra(terminale, true);
    Avanzamento& box = finestra.avanzamento();
    box.apri("Invio in corso", "Invio della copia 1 di 1: 0% del file.", 0);
    std::this_thread::sleep_for(1100ms);
    box.aggiorna("Invio della copia 1 di 1: 50% del file.", 50);
    ASSERT_EQ(terminale.errori, std::vector<std::string>{"Invio della copia 1 di 1: 50% del file.\n"});
    const std::string attesa = "In attesa che la stampante Embosser confermi di aver ricevuto il lavoro.";
    box.aggiorna(attesa, -1);
    for (const auto fine = Orologio::now() + 1500ms; Orologio::now() < fine;) {
        if (Orologio::now() < fine - 600ms) {
            EXPECT_EQ(terminale.errori.size(), 1u) << "said too soon";
        }
        box.annullato();
        box.aggiorna(attesa, -1);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(terminale.errori,
              (std::vector<std::string>{"Invio della copia 1 di 1: 50% del file.\n", attesa + "\n"}));
}

struct Esito {
    int stato = -1;
    std::string uscita, errori;
};

// The built program, in an environment without any display: `ambiente` is put before it as
// env(1) assignments.
Esito esegui(const std::string& ambiente, const std::string& argomenti) {
    const fs::path cartella = fs::temp_directory_path() / ("velmarin-riga-" + std::to_string(::getpid()));
    fs::create_directories(cartella);
    const std::string comando = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + ambiente +
                                " '" VELMARIN_PROGRAMMA "' " + argomenti + " >'" +
                                (cartella / "out").string() + "' 2>'" + (cartella / "err").string() +
                                "' </dev/null";
    Esito e;
    const int s = std::system(comando.c_str());
    e.stato = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    e.uscita = velmarin::test::leggiFile(cartella / "out");
    e.errori = velmarin::test::leggiFile(cartella / "err");
    fs::remove_all(cartella);
    return e;
}

TEST(ProgramWithoutADisplay, HelpAndVersionOpenNoWindow) {
    const Esito aiuto = esegui("QT_QPA_PLATFORM=xcb", "--help");
    EXPECT_EQ(aiuto.stato, 0) << aiuto.errori;
    EXPECT_NE(aiuto.uscita.find("--version"), std::string::npos) << aiuto.uscita;
    EXPECT_NE(aiuto.uscita.find("Opzioni:"), std::string::npos) << aiuto.uscita;
    for (const char* parola : {"velmarin tabella", "velmarin invia", "velmarin stampanti",
                               "Stato d'uscita", "130", "\n  6    in coda"})
        EXPECT_NE(aiuto.uscita.find(parola), std::string::npos) << parola;

    const Esito versione = esegui("QT_QPA_PLATFORM=xcb", "--version");
    EXPECT_EQ(versione.stato, 0) << versione.errori;
    EXPECT_EQ(versione.uscita, "Velmarin " VELMARIN_VERSIONE "\n");
}

// Every line that the program writes on standard error starts with its name.
void ogniRigaColNome(const std::string& errori) {
    std::istringstream righe(errori);
    for (std::string riga; std::getline(righe, riga);)
        EXPECT_EQ(riga.rfind("velmarin: ", 0), 0u) << riga;
}

// Qt's own English lines about its platform plugin are not the user's: the one message is ours.
TEST(ProgramWithoutADisplay, AWindowThatCannotOpenEndsWithAPlainMessage) {
    const fs::path file = fs::temp_directory_path() / ("velmarin-riga-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file) << "riga\n";
    for (const std::string ambiente : {"QT_QPA_PLATFORM=xcb", "DISPLAY=:59999"}) {
        for (const std::string& argomenti : {std::string(), file.string()}) {
            SCOPED_TRACE(ambiente + " " + argomenti);
            const Esito e = esegui(ambiente, argomenti);
            EXPECT_EQ(e.stato, 1) << e.errori;
            EXPECT_EQ(e.errori.rfind("velmarin: impossibile aprire la finestra: nessuno schermo "
                                     "disponibile", 0), 0u)
                << e.errori;
            EXPECT_EQ(e.errori.find("qt."), std::string::npos) << e.errori;
            ogniRigaColNome(e.errori);
        }
    }
    fs::remove(file);
    EXPECT_NE(esegui("DISPLAY=:59999", "").errori.find("(DISPLAY=:59999)"), std::string::npos);
}

// The tables' metadata is read only by a command that needs the list, and kept in the user's
// cache folder for the next run: reused while the tables stay as they are, rebuilt when one is
// added or removed or when the file is damaged, never with a word to the user.
TEST(ProgramWithoutADisplay, OnlyTheCommandsThatNeedTheTablesReadThemAndTheirCacheFollowsThem) {
    const velmarin::test::CartellaProva cartella("velmarin-cache-riga");
    const fs::path tabelle = cartella.percorso() / "tabelle";
    fs::create_directories(tabelle);
    const fs::path sistema = "/usr/share/liblouis/tables";
    fs::copy_file(sistema / "it.tbl", tabelle / "it.tbl");
    const fs::path cache = cartella.percorso() / "cache" / "Velmarin" / "tabelle-braille.txt";
    const std::string ambiente = "XDG_CACHE_HOME='" + (cartella.percorso() / "cache").string() +
                                 "' LOUIS_TABLEPATH='" + tabelle.string() + "'";
    for (const char* argomenti : {"--version", "--help", "stampanti"}) {
        esegui(ambiente, argomenti);
        EXPECT_FALSE(fs::exists(cache)) << argomenti << " read the tables";
    }
    auto inode = [&] {
        struct stat s {};
        return ::stat(cache.c_str(), &s) == 0 ? s.st_ino : 0;
    };
    const std::string italiano = "Italiano, 6 punti\tit.tbl\tlanguage:it type:literary dots:6 region:it\n";
    const std::string otto =
        "Italiano informatico, 8 punti\tit-it-comp8.utb\tlanguage:it type:computer dots:8 region:it\n";
    auto elenca = [&](const std::string& atteso, const char* quando) {
        const Esito e = esegui(ambiente, "tabelle-braille");
        EXPECT_EQ(e.stato, 0) << quando;
        EXPECT_EQ(e.uscita, atteso) << quando;
        EXPECT_EQ(e.errori, "") << quando;
        EXPECT_EQ(velmarin::test::leggiFile(cache).rfind("velmarin tabelle braille 1\n", 0), 0u)
            << quando;
    };
    elenca(italiano, "the first time");
    const auto primo = inode();
    ASSERT_NE(primo, 0u);
    elenca(italiano, "again");
    EXPECT_EQ(inode(), primo) << "the cache was written again: not reused";

    fs::copy_file(sistema / "it-it-comp8.utb", tabelle / "it-it-comp8.utb");
    elenca(italiano + otto, "a table added");
    const auto secondo = inode();
    EXPECT_NE(secondo, primo) << "not rebuilt";
    fs::remove(tabelle / "it-it-comp8.utb");
    elenca(italiano, "a table removed");
    EXPECT_NE(inode(), secondo) << "not rebuilt";

    std::ofstream(cache, std::ios::binary | std::ios::trunc) << "velmarin tabelle braille 1\nrotto";
    elenca(italiano, "a damaged cache");
}

TEST(ProgramWithoutADisplay, AWrongLineSaysHowToAskForHelp) {
    const Esito e = esegui("", "--pippo");
    EXPECT_EQ(e.stato, 2);
    EXPECT_EQ(e.uscita, "");
    EXPECT_EQ(e.errori, "velmarin: opzione sconosciuta: --pippo\nvelmarin: Vedere: velmarin --help\n");

    // A mistyped command, which no file is named like, is not taken for a file for the window.
    const Esito sconosciuto = esegui("QT_QPA_PLATFORM=xcb", "stampa");
    EXPECT_EQ(sconosciuto.stato, 2);
    EXPECT_EQ(sconosciuto.errori,
              "velmarin: comando sconosciuto: stampa (e nessun file ha questo nome)\n"
              "velmarin: comandi: tabella, invia, stampanti, tabelle-braille, traduci, "
              "riconosci-codice\n"
              "velmarin: Vedere: velmarin --help\n");
}

}  // namespace

namespace {

// A list, a summary or the help that never reached its reader is not done: status 5, and why.
TEST(ProgramWithoutADisplay, OutputThatCannotBeWrittenIsAFileFailure) {
    const fs::path errori =
        fs::temp_directory_path() / ("velmarin-pieno-" + std::to_string(::getpid()));
    for (const std::string comando : {"--version", "--help", "tabelle-braille"}) {
        SCOPED_TRACE(comando);
        const std::string riga = "env -u DISPLAY -u WAYLAND_DISPLAY '" VELMARIN_PROGRAMMA "' " +
                                 comando + " >/dev/full 2>'" + errori.string() + "' </dev/null";
        const int s = std::system(riga.c_str());
        ASSERT_TRUE(WIFEXITED(s));
        EXPECT_EQ(WEXITSTATUS(s), 5);
        EXPECT_EQ(velmarin::test::leggiFile(errori),
                  "velmarin: impossibile scrivere sullo standard output (spazio su disco "
                  "esaurito): quanto il comando doveva scrivere è andato perso.\n");
    }
    fs::remove(errori);
}

}  // namespace

namespace {

// The options a usage names: "--x" words and "-o", from `prefisso` + the command to the next
// usage (a line that names velmarin again), an empty line, or with `unaRiga` the line's end.
std::set<std::string> opzioniDellUso(std::string testo, const std::string& prefisso,
                                     const std::string& comando, bool unaRiga = false) {
    for (std::size_t i; (i = testo.find("\\-")) != std::string::npos;) testo.replace(i, 2, "-");
    std::set<std::string> opzioni;
    const std::string cercato = prefisso + "velmarin " + comando;
    std::size_t dove = 0;
    for (;; dove += cercato.size()) {
        dove = testo.find(cercato, dove);
        if (dove == std::string::npos) break;
        const std::size_t dopo = dove + cercato.size();
        if (dopo == testo.size() || std::string(" \n\"").find(testo[dopo]) != std::string::npos)
            break;
    }
    EXPECT_NE(dove, std::string::npos) << "no usage of " << comando;
    if (dove == std::string::npos) return opzioni;
    dove += prefisso.size();
    const std::size_t fine = std::min({testo.find(unaRiga ? "\n" : "\n\n", dove),
                                       testo.find("\n" + prefisso + "velmarin ", dove),
                                       testo.find("velmarin ", dove + 1)});
    std::istringstream parole(testo.substr(dove, fine - dove));
    for (std::string p; parole >> p;) {
        const auto a = p.find('-');
        if (a == std::string::npos || (a > 0 && p[a - 1] != '[')) continue;
        std::string o = p.substr(a);
        while (!o.empty() && (o.back() == ']' || o.back() == '"')) o.pop_back();
        if (o == "-o" || o.rfind("--", 0) == 0) opzioni.insert(o);
    }
    return opzioni;
}

// The README, the manual page and --help list for every command the options that its parser
// takes, no more and no fewer.
TEST(RigaDiComando, TheUsageInTheReadmeTheManualAndTheHelpListWhatTheParserTakes) {
    const std::string readme = velmarin::test::leggiFile(fs::path(VELMARIN_SORGENTE) / "README.md");
    const std::string manuale =
        velmarin::test::leggiFile(fs::path(VELMARIN_SORGENTE) / "packaging" / "velmarin.1");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(manuale.empty());
    const std::string aiuto = TestoAiuto();
    // Each option with a value the parser takes for it; none for the flags.
    const std::vector<std::pair<std::string, std::string>> tutte = {
        {"--stampante", "1"},     {"--caratteri", "1"},     {"--righe", "1"},
        {"--copie", "1"},         {"--codepage", "1"},      {"--braille", "1"},
        {"--codice-braille", "1"}, {"-o", "1"},             {"--unicode", ""},
        {"--si", ""},             {"--numeri-pagina", "alto"}, {"--pagine-stampa", "si"},
        {"--prima-pagina", "1"},  {"--fronte-retro", ""},   {"--risposte", "36=1246"}};
    for (const std::string comando :
         {"tabella", "invia", "stampanti", "tabelle-braille", "traduci", "riconosci-codice"}) {
        SCOPED_TRACE(comando);
        std::set<std::string> prese;
        const bool conFile = comando == "invia" || comando == "traduci";
        for (const auto& [o, valore] : tutte) {
            std::vector<std::string> riga = {comando};
            if (conFile) riga.push_back("a.txt");
            riga.push_back(o);
            if (!valore.empty()) riga.push_back(valore);
            if (LeggiRigaDiComando(riga).azione != Azione::Errore) prese.insert(o);
        }
        EXPECT_EQ(opzioniDellUso(aiuto, "     ", comando), prese) << "--help";
        EXPECT_EQ(opzioniDellUso(readme, "\n    ", comando), prese) << "README.md";
        EXPECT_EQ(opzioniDellUso(manuale, ".SS \"", comando, true), prese) << "velmarin.1";
    }
}

}  // namespace
