// The command line: what each form asks for, and the real program's answers when there is no
// display to open a window on.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "RigaDiComando.h"

using namespace velmarin;
using Azione = RigaDiComando::Azione;
namespace fs = std::filesystem;

namespace {

// nelErrore is a part of the expected message, not the whole of it, so a case does not depend on
// text that Qt adds.
struct Caso {
    QStringList argomenti;
    Azione attesa;
    const char* nelErrore;
};

TEST(RigaDiComando, EachFormAsksForItsAction) {
    // Help wins over version even when it comes second. An unknown option is named without its
    // value, so "-x=1" is reported as "-x". "-platform" passes when its value follows and is an
    // error when it stands alone.
    const Caso casi[] = {
        {{}, Azione::Finestra, ""},
        {{"-h"}, Azione::Aiuto, ""},
        {{"--help"}, Azione::Aiuto, ""},
        {{"--version", "--help"}, Azione::Aiuto, ""},
        {{"-v"}, Azione::Versione, ""},
        {{"--version"}, Azione::Versione, ""},
        // Qt's own options reach QApplication untouched.
        {{"-platform", "offscreen"}, Azione::Finestra, ""},
        {{"-style=fusion", "-reverse"}, Azione::Finestra, ""},
        {{"--pippo"}, Azione::Errore, "opzione sconosciuta: --pippo"},
        {{"-x=1"}, Azione::Errore, "opzione sconosciuta: -x"},
        {{"tabella.txt"}, Azione::Errore, "argomento inatteso: tabella.txt"},
        {{"-platform"}, Azione::Errore, "opzione non valida"},
    };
    for (const Caso& c : casi) {
        // A new object for each case, so no error text can be left over from the one before.
        RigaDiComando riga;
        // The program's name comes first, as in argv, and is not itself read as an argument.
        const QStringList argomenti = QStringList{"velmarin"} + c.argomenti;
        SCOPED_TRACE(argomenti.join(' ').toStdString());
        EXPECT_EQ(riga.leggi(argomenti), c.attesa);
        EXPECT_NE(riga.errore().toStdString().find(c.nelErrore), std::string::npos)
            << riga.errore().toStdString();
        // A search for part of a text cannot prove that there is no error, so the cases that
        // succeed check that separately.
        if (c.attesa != Azione::Errore) {
            EXPECT_TRUE(riga.errore().isEmpty());
        }
    }
}

// stato stays -1 until the command has been run, a value no exit code can have.
struct Esito {
    int stato = -1;
    std::string uscita, errori;
};

std::string leggi(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The built program, in an environment without any display: `ambiente` is put before it as
// env(1) assignments.
Esito esegui(const std::string& ambiente, const std::string& argomenti) {
    // The process number keeps test programs running side by side apart. Calls within one program
    // follow each other, and each removes the folder at its end.
    const fs::path cartella = fs::temp_directory_path() / ("velmarin-riga-" + std::to_string(::getpid()));
    fs::create_directories(cartella);
    // env applies its -u options before the assignments, so a variable set by `ambiente` survives
    // the clearing. argomenti stands outside the quotes and is split by the shell.
    const std::string comando = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + ambiente +
                                " '" VELMARIN_PROGRAMMA "' " + argomenti + " >'" +
                                (cartella / "out").string() + "' 2>'" + (cartella / "err").string() +
                                "' </dev/null";
    Esito e;
    const int s = std::system(comando.c_str());
    // system() returns a wait status, not an exit code. Death by a signal becomes 128 plus its
    // number, as shells report it, so an abort (6) reads as 134 and cannot pass for the 1 or 2
    // expected below.
    e.stato = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    e.uscita = leggi(cartella / "out");
    e.errori = leggi(cartella / "err");
    fs::remove_all(cartella);
    return e;
}

TEST(ProgramWithoutADisplay, HelpAndVersionOpenNoWindow) {
    // The xcb platform cannot start without a display, so exit code 0 shows that the answer is
    // given before Qt tries to open one.
    const Esito aiuto = esegui("QT_QPA_PLATFORM=xcb", "--help");
    EXPECT_EQ(aiuto.stato, 0) << aiuto.errori;
    EXPECT_NE(aiuto.uscita.find("--version"), std::string::npos) << aiuto.uscita;
    // Qt's headings in Italian, from its translations.
    EXPECT_NE(aiuto.uscita.find("Opzioni:"), std::string::npos) << aiuto.uscita;

    const Esito versione = esegui("QT_QPA_PLATFORM=xcb", "--version");
    EXPECT_EQ(versione.stato, 0) << versione.errori;
    EXPECT_EQ(versione.uscita, "Velmarin " VELMARIN_VERSIONE "\n");
}

TEST(ProgramWithoutADisplay, AWindowThatCannotOpenEndsWithAPlainMessage) {
    // Two ways to have no screen: no display named at all, and a display number that no server is
    // expected to answer.
    for (const std::string ambiente : {"QT_QPA_PLATFORM=xcb", "DISPLAY=:59999"}) {
        SCOPED_TRACE(ambiente);
        const Esito e = esegui(ambiente, "");
        EXPECT_EQ(e.stato, 1) << e.errori;
        EXPECT_NE(e.errori.find("velmarin: impossibile aprire la finestra: nessuno schermo disponibile"),
                  std::string::npos)
            << e.errori;
    }
    EXPECT_NE(esegui("DISPLAY=:59999", "").errori.find("(DISPLAY=:59999)"), std::string::npos);
}

TEST(ProgramWithoutADisplay, AWrongLineSaysHowToAskForHelp) {
    const Esito e = esegui("", "--pippo");
    // 2 stands for a wrong command line, apart from the 1 of a window that cannot open. The
    // message goes to the error stream and leaves standard output empty.
    EXPECT_EQ(e.stato, 2);
    EXPECT_EQ(e.uscita, "");
    EXPECT_EQ(e.errori, "velmarin: opzione sconosciuta: --pippo\nVedere: velmarin --help\n");
}

}  // namespace
