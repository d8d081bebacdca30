// Start-up, "Chiudi" and the table command through the window double and a recording spooler.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>

#include "BrailleCodici.h"
#include "DiscoPiccolo.h"
#include "FilePiattaforma.h"
#include "FinestraDoppia.h"
#include "FormStampa.h"
#include "Invio.h"
#include "Modulo1.h"
#include "PaginaCodici.h"
#include "Scadenza.h"
#include "Tabella.h"
#include "Versione.h"
#include "LeggiFile.h"

using namespace velmarin;
using namespace velmarin::test;
namespace fs = std::filesystem;
using namespace std::literals;

namespace {

void scrivi(const fs::path& p, const std::string& dati) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << dati;
}

struct CartellaTemporanea {
    fs::path percorso;
    CartellaTemporanea() {
        std::string modello = (fs::temp_directory_path() / "velmarin-app-XXXXXX").string();
        percorso = mkdtemp(modello.data());
    }
    ~CartellaTemporanea() {
        std::error_code ec;
        // A test may leave it read-only: only its owner's right to write lets it go.
        fs::permissions(percorso, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(percorso, ec);
    }
};

struct Form : ::testing::Test {
    CartellaTemporanea app, utente, lavoro;
    std::vector<std::string> registro;
    FinestraDoppia finestra;
    SpoolerRegistratore spooler;
    IstanzaDoppia istanza;
    std::unique_ptr<FormStampa> form;
    fs::path cartellaIniziale = fs::current_path();

    void SetUp() override {
        finestra.registro = &registro;
        istanza.registro = &registro;
        spooler.elenco = {"Alfa", "Embosser", "Zeta"};
        spooler.predefinitaDiSistema = "Embosser";
        form = std::make_unique<FormStampa>(
            finestra, spooler, istanza,
            AmbienteApplicazione{app.percorso.string(), (utente.percorso / "Velmarin").string()});
        fs::current_path(lavoro.percorso);
    }
    void TearDown() override { fs::current_path(cartellaIniziale); }

    fs::path ini() const { return app.percorso / "Velmarin.ini"; }
};

using Avvio = Form;

TEST_F(Avvio, RunsItsStepsInOrderAndShowsTheDefaults) {
    ASSERT_TRUE(form->Form_Load());
    EXPECT_EQ(registro, (std::vector<std::string>{"istanza", "caption", "stampante:Alfa",
                                                  "stampante:Embosser", "stampante:Zeta",
                                                  "testo:0=Embosser"}));
    EXPECT_EQ(finestra.caption,
              std::string("Velmarin ") + versione::kNoteLegali + " Versione 1.0.0");
    EXPECT_EQ(form->AppDir, app.percorso.string() + "/");
    EXPECT_EQ(form->DefaultPath, form->AppDir);
    EXPECT_EQ(form->Modulo1().StampantePredefinita(), "Embosser");
    EXPECT_EQ(finestra.testi[Controllo::TxtCaratteri], "29");
    EXPECT_EQ(finestra.testi[Controllo::TxtRighe], "27");
    EXPECT_EQ(finestra.testi[Controllo::txtCopie], "1");
    EXPECT_TRUE(finestra.box.mostrati.empty());
}

TEST_F(Avvio, SecondInstanceIsToldAndDoesNothingElse) {
    istanza.esito = EsitoIstanza::GiaInEsecuzione;
    scrivi(ini(), "DefaultPath=/x/\r\nRighe=5\r\nCaratteri=9\r\n");
    EXPECT_FALSE(form->Form_Load());
    EXPECT_EQ(registro, (std::vector<std::string>{"istanza", "box:Avviso"}));
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_EQ(finestra.box.mostrati[0].testo, "Il programma Velmarin è gia in esecuzione.");
    EXPECT_EQ(finestra.box.mostrati[0].icona, Icona::Avviso);
    EXPECT_EQ(finestra.box.mostrati[0].pulsanti, Pulsanti::Ok);
    EXPECT_EQ(finestra.testi[Controllo::TxtRighe], "27");
    EXPECT_EQ(leggiFile(ini()), "DefaultPath=/x/\r\nRighe=5\r\nCaratteri=9\r\n");
}

TEST_F(Avvio, ALockThatCannotBeMadeIsToldAsSuchAndTheProgramStillOpens) {
    istanza.esito = EsitoIstanza::Errore;
    istanza.motivoErrore = "Impossibile creare il file di blocco /run/velmarin.lock (accesso negato).";
    scrivi(ini(), "Righe=30\r\n");
    ASSERT_TRUE(form->Form_Load());
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_EQ(finestra.box.mostrati[0].testo,
              "Impossibile creare il file di blocco /run/velmarin.lock (accesso negato).\r\n"
              "Non si può sapere se Velmarin è già in esecuzione; il programma si apre comunque.");
    EXPECT_EQ(finestra.box.mostrati[0].titolo, "Avviso");
    EXPECT_EQ(finestra.box.mostrati[0].icona, Icona::Avviso);
    EXPECT_EQ(finestra.testi[Controllo::TxtRighe], "30") << "start-up went on";
}

TEST_F(Avvio, AnEnormousSettingsFileIsToldAndTheDefaultsStay) {
    scrivi(ini(), "Righe=30\r\n");
    fs::resize_file(ini(), std::uintmax_t{4} << 30);  // sparse: no disk, but no memory could hold it
    ASSERT_TRUE(form->Form_Load());
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_NE(finestra.box.mostrati[0].testo.find("impostazioni predefinite"), std::string::npos);
    EXPECT_EQ(finestra.box.mostrati[0].icona, Icona::Avviso);
    EXPECT_EQ(finestra.testi[Controllo::TxtRighe], "27");
    EXPECT_EQ(form->DefaultPath, form->AppDir);
}

TEST_F(Avvio, AnExceptionDuringStartUpIsToldAndTheWindowOpensOnTheDefaults) {
    struct Rotto : SpoolerRegistratore {
        std::vector<std::string> stampanti() override { throw std::bad_alloc(); }
    } rotto;
    FormStampa altro(finestra, rotto, istanza,
                     AmbienteApplicazione{app.percorso.string(), utente.percorso.string()});
    ASSERT_TRUE(altro.Form_Load());
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_NE(finestra.box.mostrati[0].testo.find("errore imprevisto"), std::string::npos);
    EXPECT_EQ(finestra.box.mostrati[0].titolo, "Avviso");
    EXPECT_EQ(altro.DefaultPath, altro.AppDir);
    altro.CmdChiudi_Click();
    EXPECT_TRUE(fs::exists(ini())) << "Chiudi still knows where to write";
}

TEST_F(Avvio, ReadsTheSettingsFileBesideTheProgram) {
    scrivi(ini(), "DefaultPath=/dati/braille\r\nRighe=30\r\nCaratteri=40\r\n");
    ASSERT_TRUE(form->Form_Load());
    EXPECT_EQ(form->DefaultPath, "/dati/braille/");
    EXPECT_EQ(finestra.testi[Controllo::TxtRighe], "30");
    EXPECT_EQ(finestra.testi[Controllo::TxtCaratteri], "40");
}

TEST_F(Avvio, ASettingsFileThatCannotBeReadIsToldAndTheDefaultsStay) {
    // Its length can be read, its bytes cannot: reading /proc/self/mem at offset 0 fails, for
    // root too.
    fs::create_symlink("/proc/self/mem", ini());
    ASSERT_TRUE(form->Form_Load());
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_EQ(finestra.box.mostrati[0].titolo, "Avviso");
    EXPECT_EQ(finestra.box.mostrati[0].icona, Icona::Avviso);
    EXPECT_NE(finestra.box.mostrati[0].testo.find(ini().string()), std::string::npos);
    EXPECT_EQ(finestra.testi[Controllo::TxtRighe], "27");
    EXPECT_EQ(form->DefaultPath, form->AppDir);
}

TEST_F(Avvio, AnEmptySettingsFileCountsAsPresent) {
    scrivi(ini(), "");
    ASSERT_TRUE(form->Form_Load());
    EXPECT_EQ(form->DefaultPath, "/");
    EXPECT_EQ(finestra.testi[Controllo::TxtRighe], "27");
}

TEST_F(Avvio, NoPrinterInstalledStillOpensWithAnEmptyBox) {
    spooler.elenco.clear();
    spooler.predefinitaDiSistema.clear();
    ASSERT_TRUE(form->Form_Load());
    EXPECT_TRUE(finestra.stampanti.empty());
    EXPECT_EQ(finestra.testi[Controllo::ComboStampanti], "");
}

TEST_F(Avvio, AppDirGainsASeparatorEvenAfterOne) {
    FormStampa radice(finestra, spooler, istanza, AmbienteApplicazione{"/", utente.percorso.string()});
    ASSERT_TRUE(radice.Form_Load());
    EXPECT_EQ(radice.AppDir, "//");
}

TEST(EsisteFileTest, AnyReadableLengthIsThereAndEveryFailureIsNo) {
    CartellaTemporanea t;
    scrivi(t.percorso / "vuoto", "");
    EXPECT_TRUE(EsisteFile((t.percorso / "vuoto").string()));
    EXPECT_FALSE(EsisteFile((t.percorso / "manca").string()));
    EXPECT_FALSE(EsisteFile(t.percorso.string()));  // a folder has no file length
    EXPECT_FALSE(EsisteFile(""));
}

TEST_F(Avvio, TheSettingsCodePageIsUsedAnUnknownOneToldOnceAndEitherWrittenBackAsRead) {
    const std::string impostazioni = "DefaultPath=/x/\r\nRighe=5\r\nCaratteri=9\r\nCodePage=850\r\n";
    scrivi(ini(), impostazioni);
    ASSERT_TRUE(form->Form_Load());
    EXPECT_EQ(form->paginaCodici().numero(), 850u);
    EXPECT_TRUE(finestra.box.mostrati.empty());
    form->CmdChiudi_Click();
    EXPECT_EQ(leggiFile(ini()), impostazioni);

    scrivi(ini(), "CodePage= cp 99 \r\n");
    FinestraDoppia altra;
    FormStampa secondo(altra, spooler, istanza, AmbienteApplicazione{app.percorso.string(), ""});
    ASSERT_TRUE(secondo.Form_Load());
    EXPECT_EQ(secondo.paginaCodici().numero(), 1252u);
    ASSERT_EQ(altra.box.mostrati.size(), 1u);
    EXPECT_EQ(altra.box.mostrati[0].testo,
              "Il file delle impostazioni:\r\n" + ini().string() +
                  "\r\nnomina la code page \"cp 99\", che non è una code page a un byte "
                  "conosciuta.\r\nVerrà usata la code page 1252.");
    EXPECT_EQ(altra.box.mostrati[0].titolo, "Avviso");
    EXPECT_EQ(altra.box.mostrati[0].icona, Icona::Avviso);
    secondo.CmdChiudi_Click();
    EXPECT_EQ(altra.box.mostrati.size(), 1u) << "told once";
    EXPECT_NE(leggiFile(ini()).find("\r\nCodePage=cp 99\r\n"), std::string::npos) << leggiFile(ini());
}

// F1: one box, read whole by a screen reader, that names every control in tab order with its
// key, the folders of this run, and ends with the version and the licence.
TEST_F(Avvio, TheHelpNamesEveryControlWithItsKeyAndThisRunsFolders) {
    ASSERT_TRUE(form->Form_Load());
    form->MostraGuida();
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    const auto& guida = finestra.box.mostrati[0];
    EXPECT_EQ(guida.titolo, "Guida di Velmarin");
    EXPECT_EQ(guida.pulsanti, Pulsanti::Ok);
    EXPECT_EQ(guida.icona, Icona::Nessuna);
    const std::string& t = guida.testo;
    std::size_t dove = 0;
    for (const char* voce :
         {"Stampante (Alt+P): ", "Caratteri per Riga (Alt+A): ", "Righe per Pagina (Alt+R): ",
          "Copie da stampare (Alt+O): ", "Braille (Alt+B): ", "Numeri pagina (Alt+N): ",
          "Prima pagina (Alt+I): ", "Carica File (Alt+C): ", "Stampa Tabella (Alt+S): ",
          "Chiudi (Alt+H): ", "Numeri delle pagine di stampa (Alt+T): ",
          "Fronte e retro (Alt+F): ", "Invio avvia Stampa Tabella", "Esc fa quello che fa Chiudi",
          "F1 apre questa guida"}) {
        const auto trovato = t.find(voce, dove);
        ASSERT_NE(trovato, std::string::npos) << voce << " not after the previous in:\n" << t;
        dove = trovato;
    }
    EXPECT_NE(t.find("nella cartella corrente (ora " + lavoro.percorso.string() + ")"),
              std::string::npos) << t;
    EXPECT_NE(t.find(" nel file " + ini().string() + "."), std::string::npos) << t;
    EXPECT_NE(t.find("sudo lpadmin -p Embosser -E -v "), std::string::npos) << t;
    // An installed program in <prefix>/bin finds the package's README.
    EXPECT_NE(t.find(" nel file " + app.percorso.parent_path().string() +
                     "/share/doc/velmarin/README.md."),
              std::string::npos) << t;
    const std::string fine = std::string("Velmarin versione 1.0.0. ") + versione::kNoteLegali +
                             ".\r\nSoftware libero: si può ridistribuire e modificare secondo la "
                             "GNU General Public License, versione 3 o successiva. Non c'è alcuna "
                             "garanzia.";
    ASSERT_GE(t.size(), fine.size());
    EXPECT_EQ(t.substr(t.size() - fine.size()), fine);
    EXPECT_EQ(t.find('&'), std::string::npos) << "captions' words, not their markers";
}

// Runs `prova` in a child process as nobody, whose rights permission bits do limit (root writes
// everywhere), while `possibile` holds for it; its answer is the child's exit status. -1 when no
// child could act so.
int comeNessuno(const std::function<bool()>& possibile, const std::function<int()>& prova) {
    const pid_t figlio = fork();
    if (figlio == -1) return -1;
    if (figlio == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        if (!possibile()) _exit(100);
        _exit(prova());
    }
    int stato = 0;
    if (waitpid(figlio, &stato, 0) != figlio || !WIFEXITED(stato)) return -1;
    return WEXITSTATUS(stato) == 100 ? -1 : WEXITSTATUS(stato);
}

using Chiudi = Form;

TEST_F(Chiudi, MakesTheProgramFolderCurrentWritesTheSettingsAndUnloads) {
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::TxtRighe] = " 12 ";
    finestra.testi[Controllo::TxtCaratteri] = "";
    form->DefaultPath = "/home/utente/documenti/";
    form->CmdChiudi_Click();
    EXPECT_EQ(fs::current_path(), app.percorso);
    EXPECT_EQ(leggiFile(ini()), "DefaultPath=/home/utente/documenti/\r\nRighe= 12 \r\nCaratteri=\r\n");
    EXPECT_TRUE(finestra.scaricata);
    EXPECT_TRUE(finestra.box.mostrati.empty());
}

TEST_F(Chiudi, WhatChiudiWroteTheNextStartReadsBack) {
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::TxtRighe] = "30";
    finestra.testi[Controllo::TxtCaratteri] = "Dodici = 12";
    form->DefaultPath = "/dati/cartella=strana/";
    form->CmdChiudi_Click();

    FinestraDoppia seconda;
    FormStampa dopo(seconda, spooler, istanza,
                    AmbienteApplicazione{app.percorso.string(), (utente.percorso / "Velmarin").string()});
    ASSERT_TRUE(dopo.Form_Load());
    EXPECT_EQ(dopo.DefaultPath, "/dati/cartella=strana/");
    EXPECT_EQ(seconda.testi[Controllo::TxtRighe], "30");
    EXPECT_EQ(seconda.testi[Controllo::TxtCaratteri], "Dodici = 12");
}

TEST_F(Chiudi, AProgramFolderThatCannotBeWrittenKeepsTheSettingsInTheUsersFolder) {
    // A regular file where the program's folder should be: nothing can be created in it, for
    // root too.
    const auto bloccata = app.percorso / "sola-lettura";
    scrivi(bloccata, "");
    const AmbienteApplicazione ambiente{bloccata.string(), (utente.percorso / "Velmarin").string()};
    FormStampa primo(finestra, spooler, istanza, ambiente);
    ASSERT_TRUE(primo.Form_Load());
    finestra.testi[Controllo::TxtRighe] = "19";
    primo.CmdChiudi_Click();
    EXPECT_TRUE(finestra.box.mostrati.empty());
    EXPECT_TRUE(fs::exists(utente.percorso / "Velmarin" / "Velmarin.ini"));

    FinestraDoppia seconda;
    FormStampa dopo(seconda, spooler, istanza, ambiente);
    ASSERT_TRUE(dopo.Form_Load());
    EXPECT_EQ(seconda.testi[Controllo::TxtRighe], "19");
}

TEST_F(Chiudi, AFileBesideAReadOnlyProgramIsReadThenTheUsersOwnFileTakesOver) {
    // As an installed copy with settings shipped beside it, for a user who may not write there.
    for (const auto& c : {app.percorso, utente.percorso}) fs::permissions(c, fs::perms::all);
    scrivi(ini(), "DefaultPath=/condivisa/\r\nRighe=44\r\nCaratteri=45\r\n");
    fs::permissions(app.percorso, fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(ini(), fs::perms::owner_read | fs::perms::others_read);

    const int stato = comeNessuno([&] { return access(ini().c_str(), R_OK) == 0; }, [&] {
        const AmbienteApplicazione ambiente{app.percorso.string(),
                                            (utente.percorso / "Velmarin").string()};
        FinestraDoppia prima;
        FormStampa uno(prima, spooler, istanza, ambiente);
        if (!uno.Form_Load() || !prima.box.mostrati.empty()) return 1;
        if (prima.testi[Controllo::TxtRighe] != "44" || uno.DefaultPath != "/condivisa/") return 2;
        prima.testi[Controllo::TxtRighe] = "19";
        uno.CmdChiudi_Click();
        if (!prima.box.mostrati.empty()) return 3;
        FinestraDoppia seconda;
        FormStampa due(seconda, spooler, istanza, ambiente);
        if (!due.Form_Load() || seconda.testi[Controllo::TxtRighe] != "19") return 4;
        return 0;
    });
    if (stato == -1) GTEST_SKIP() << "cannot act as an unprivileged user on " << app.percorso;
    EXPECT_EQ(stato, 0) << "1: start failed, 2: the shipped file was not read, "
                           "3: save failed, 4: the next start did not read the save";
    EXPECT_EQ(leggiFile(ini()), "DefaultPath=/condivisa/\r\nRighe=44\r\nCaratteri=45\r\n");
    EXPECT_TRUE(fs::exists(utente.percorso / "Velmarin" / "Velmarin.ini"));
}

// "Carica File" first opens, when the settings name no folder, in the program's folder for a copy
// that lives in a folder of its own, and in the user's documents for an installed copy, whose
// folder the user may not write; the chosen file's folder is remembered from there as always.
TEST_F(Chiudi, AnInstalledCopyFirstOpensInTheUsersDocumentsThenRemembers) {
    CartellaTemporanea documenti;
    const fs::path scelto = lavoro.percorso / "lettera.txt";
    scrivi(scelto, "Cara Anna\r\n");
    const AmbienteApplicazione ambiente{app.percorso.string(),
                                        (utente.percorso / "Velmarin").string(),
                                        documenti.percorso.string()};
    {
        FinestraDoppia propria;
        FormStampa copia(propria, spooler, istanza, ambiente);
        ASSERT_TRUE(copia.Form_Load());
        EXPECT_EQ(copia.DefaultPath, app.percorso.string() + "/") << "a copy of its own folder";
    }

    for (const auto& c : {app.percorso, utente.percorso, documenti.percorso, lavoro.percorso})
        fs::permissions(c, fs::perms::all);
    fs::permissions(app.percorso, fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    const auto nonScrivibile = [&] { return !CartellaScrivibile(app.percorso.string() + "/"); };
    const int stato = comeNessuno(nonScrivibile, [&] {
        FinestraDoppia prima;
        FormStampa uno(prima, spooler, istanza, ambiente);
        if (!uno.Form_Load() || uno.DefaultPath != documenti.percorso.string() + "/") return 1;
        prima.selettore.scelte = {scelto.string()};
        if (uno.cmdCaricaFile_Click() != EsitoComando::Riuscito) return 2;
        if (prima.selettore.richieste.size() != 1 ||
            prima.selettore.richieste[0].lpstrInitialDir != documenti.percorso.string() + "/")
            return 3;
        if (uno.DefaultPath != lavoro.percorso.string() + "/") return 4;
        uno.CmdChiudi_Click();
        FinestraDoppia seconda;
        FormStampa due(seconda, spooler, istanza, ambiente);
        if (!due.Form_Load() || due.DefaultPath != lavoro.percorso.string() + "/") return 5;
        return 0;
    });
    if (stato == -1) GTEST_SKIP() << "cannot act as an unprivileged user on " << app.percorso;
    EXPECT_EQ(stato, 0)
        << "1: not the documents at start, 2: the send failed, 3: the chooser opened elsewhere, "
           "4: the file's folder was not remembered, 5: the next start did not read it back";
}

TEST_F(Chiudi, UnwritableSettingsAreToldAndTheWindowStillCloses) {
    ASSERT_TRUE(form->Form_Load());
    fs::create_directory(ini());  // a folder in the file's place cannot be replaced by a file
    form->CmdChiudi_Click();
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_EQ(finestra.box.mostrati[0].titolo, "Avviso");
    EXPECT_TRUE(finestra.scaricata);
}

// A file Velmarin could not read is kept beside the new one that "Chiudi" writes, and the start-up
// box says so.
TEST_F(Chiudi, ASettingsFileThatCouldNotBeReadIsKeptBesideTheNewOne) {
    const std::pair<const char*, std::string> casi[] = {
        {"binary junk", std::string("\0\x01\x02\xFF junk\0", 10)},
        {"larger than 16 MiB", std::string((17u << 20), 'R')},
    };
    // One kept from an earlier time stays too.
    scrivi(ini().string() + ".illeggibile", "di prima");
    for (const auto& [nome, byte] : casi) {
        SCOPED_TRACE(nome);
        fs::remove(ini().string() + ".illeggibile-2");
        scrivi(ini(), byte);
        FinestraDoppia f;
        FormStampa form(f, spooler, istanza,
                        AmbienteApplicazione{app.percorso.string(), (utente.percorso / "V").string()});
        ASSERT_TRUE(form.Form_Load());
        ASSERT_EQ(f.box.mostrati.size(), 1u);
        EXPECT_NE(f.box.mostrati[0].testo.find("Verranno usate le impostazioni predefinite.\r\nAlla "
                                                "chiusura il file verrà conservato accanto alle "
                                                "nuove impostazioni, come:\r\n" +
                                                ini().string() + ".illeggibile-2"),
                  std::string::npos)
            << f.box.mostrati[0].testo;
        form.CmdChiudi_Click();
        EXPECT_EQ(f.box.mostrati.size(), 1u);
        EXPECT_TRUE(leggiFile(ini().string() + ".illeggibile-2") == byte);
        EXPECT_EQ(leggiFile(ini().string() + ".illeggibile"), "di prima");
        EXPECT_EQ(leggiFile(ini()).rfind("DefaultPath=", 0), 0u);
    }
}

// A folder, a pipe or a link to a device in the settings file's place is told once at start-up,
// without waiting on it, and "Chiudi" never puts a file in its place or writes through it.
TEST_F(Chiudi, WhatIsNotAFileInTheSettingsPlaceIsToldAndLeftAlone) {
    struct Caso {
        const char* nome;
        std::function<void(const fs::path&)> crea;
        const char* motivo;
    } casi[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "al suo posto c'è una cartella"},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         "non è un file ordinario"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "non è un file ordinario"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        std::error_code ec;
        fs::remove_all(ini(), ec);
        c.crea(ini());
        FinestraDoppia f;
        FormStampa form(f, spooler, istanza,
                        AmbienteApplicazione{app.percorso.string(), (utente.percorso / "V").string()});
        ASSERT_TRUE(form.Form_Load());
        ASSERT_EQ(f.box.mostrati.size(), 1u);
        EXPECT_NE(f.box.mostrati[0].testo.find(c.motivo), std::string::npos) << f.box.mostrati[0].testo;
        EXPECT_EQ(f.box.mostrati[0].testo.find("illeggibile"), std::string::npos);
        form.CmdChiudi_Click();
        ASSERT_EQ(f.box.mostrati.size(), 2u);
        EXPECT_NE(f.box.mostrati[1].testo.find("Impossibile scrivere il file delle impostazioni"),
                  std::string::npos);
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(ini())));
        EXPECT_FALSE(fs::exists(ini().string() + ".illeggibile"));
        EXPECT_TRUE(fs::is_character_file("/dev/zero"));
        EXPECT_TRUE(f.scaricata);
    }
}

// A read-only settings file is the user's "do not change this": "Chiudi" says it cannot save.
TEST_F(Chiudi, AReadOnlySettingsFileIsLeftAsItIsAndSaid) {
    scrivi(ini(), "DefaultPath=/\r\nRighe=30\r\nCaratteri=40\r\n");
    const auto sola = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(ini(), sola);
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::TxtRighe] = "12";
    form->CmdChiudi_Click();
    EXPECT_EQ(leggiFile(ini()), "DefaultPath=/\r\nRighe=30\r\nCaratteri=40\r\n");
    EXPECT_EQ(fs::status(ini()).permissions(), sola);
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_EQ(finestra.box.mostrati[0].testo,
              "Impossibile scrivere il file delle impostazioni:\r\n" + ini().string() +
                  "\r\n(il file è in sola lettura).\r\nLe impostazioni non sono state salvate.");
    EXPECT_TRUE(finestra.scaricata);
}

using Tabella = Form;

const char* const kConferma =
    "Assicurarsi che la stampante sia accesa.\r\nPremere Invio per iniziare, Esc per annullare.";

// The text copy of the table with the default layout and code page.
std::string copiaPredefinita() {
    return PaginaCodici::Predefinita().inUtf8(ImpaginaTabella(29, 27).copiaTesto());
}

TEST_F(Tabella, DefaultsSendTheWholeTableAndWriteItsCopy) {
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::ComboStampanti] = "Zeta";
    form->CmdStampa_Click();

    ASSERT_EQ(spooler.lavori.size(), 1u);
    const auto& job = spooler.lavori[0];
    EXPECT_EQ(job.stampante, "Zeta");
    EXPECT_EQ(job.nomeDocumento, "Tabella Braille su Zeta");
    EXPECT_EQ(job.scritture.size(), 75u);
    EXPECT_EQ(job.dati().size(), 1938u);
    EXPECT_EQ(job.scritture[0], std::string("cb  l   cc !l   cd \"l   \r\n"));
    EXPECT_EQ(job.scritture[26].substr(24), "\x0c");
    EXPECT_EQ(job.scritture[74], std::string("bed \xfel  bee \xffl  "));
    EXPECT_TRUE(job.terminato);

    const std::string copia = leggiFile(lavoro.percorso / "Zeta.txt");
    // The copy differs from the stream only by the CR LF after each form feed (no table entry
    // holds the byte 12), and shows the codes as the characters of Windows-1252, in UTF-8.
    std::string atteso;
    for (char c : job.dati()) atteso += c == '\x0c' ? std::string("\x0c\r\n") : std::string(1, c);
    EXPECT_EQ(atteso.size(), 1942u);
    EXPECT_EQ(copia, PaginaCodici::Predefinita().inUtf8(atteso));
    EXPECT_NE(copia.find("bcb \xC3\xA8l  "), std::string::npos) << "code 232 is è";

    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_EQ(finestra.box.mostrati[0].testo, kConferma);
    EXPECT_EQ(finestra.box.mostrati[0].pulsanti, Pulsanti::OkAnnulla);
    EXPECT_EQ(finestra.box.mostrati[0].icona, Icona::Nessuna);
    EXPECT_EQ(finestra.box.mostrati[0].titolo, "Avviso");
    EXPECT_EQ(finestra.box.mostrati[1].titolo, "Riepilogo:");
    EXPECT_EQ(finestra.box.mostrati[1].testo,
              "Stampa conclusa.\r\nE' stata inviata alla stampante Zeta la tabella di caratteri "
              "da 32 a 255 in 3 pagine con 3 gruppi.\r\nE' stata scritta la stessa tabella nel "
              "file Zeta.txt.");
    EXPECT_EQ(form->Modulo1().stampanteCorrente(), "Embosser");
}

TEST_F(Tabella, CancelAtTheConfirmationDoesNothingElse) {
    ASSERT_TRUE(form->Form_Load());
    finestra.box.risposte = {false};
    finestra.testi[Controllo::TxtCaratteri] = "abc";
    form->CmdStampa_Click();
    EXPECT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_TRUE(spooler.chiamate.empty());
    EXPECT_TRUE(fs::is_empty(lavoro.percorso));
}

TEST_F(Tabella, ValidationsComeInOrderAndStopBeforeAnyJob) {
    struct Caso {
        std::string caratteri, righe, messaggio;
    } casi[] = {
        {"abc", "xyz", "Nella casella caratteri, devi immettere solo numeri."},
        {"", "27", "Nella casella caratteri, devi immettere solo numeri."},
        {"5", "xyz", "Nella casella righe, devi immettere solo numeri."},
        {"29", "  ", "Nella casella righe, devi immettere solo numeri."},
        {"5", "0", "Non si possono inserire meno di 8 caratteri\r\n"
                   "perché un gruppo è composto da 8 caratteri e verrebbe spezzato."},
        {"7.9", "27", "Non si possono inserire meno di 8 caratteri\r\n"
                      "perché un gruppo è composto da 8 caratteri e verrebbe spezzato."},
        {"29", " 0.00 ", "Il numero delle righe non può essere 0"},
    };
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::ComboStampanti] = "Zeta";
    for (const auto& c : casi) {
        finestra.box.mostrati.clear();
        finestra.testi[Controllo::TxtCaratteri] = c.caratteri;
        finestra.testi[Controllo::TxtRighe] = c.righe;
        form->CmdStampa_Click();
        ASSERT_EQ(finestra.box.mostrati.size(), 2u) << c.caratteri << "/" << c.righe;
        EXPECT_EQ(finestra.box.mostrati[1].testo, c.messaggio);
        EXPECT_EQ(finestra.box.mostrati[1].titolo, "Avviso");
        EXPECT_EQ(finestra.box.mostrati[1].icona, Icona::Avviso);
        EXPECT_EQ(finestra.box.mostrati[1].pulsanti, Pulsanti::Ok);
    }
    EXPECT_TRUE(spooler.chiamate.empty());
    EXPECT_TRUE(fs::is_empty(lavoro.percorso));
}

TEST_F(Tabella, NegativeLinesAreAcceptedAsOnePageAndOneGroupTakesTheSingular) {
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::ComboStampanti] = "Zeta";
    finestra.testi[Controllo::TxtRighe] = "-3";
    finestra.testi[Controllo::TxtCaratteri] = "8";
    form->CmdStampa_Click();
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_NE(finestra.box.mostrati[1].testo.find(" in 1 pagine con 1 gruppo."), std::string::npos)
        << finestra.box.mostrati[1].testo;
    EXPECT_EQ(spooler.lavori[0].dati().size(), 224u * 8);
}

TEST_F(Tabella, ABoxNamingNoPrinterSendsToTheCurrentOneAndTheSummarySaysWhich) {
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::ComboStampanti] = "zeta";
    form->CmdStampa_Click();
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_EQ(spooler.lavori[0].stampante, "Embosser");
    EXPECT_EQ(spooler.lavori[0].nomeDocumento, "Tabella Braille su ");
    EXPECT_TRUE(fs::exists(lavoro.percorso / "zeta.txt"));
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_NE(finestra.box.mostrati[1].testo.find("alla stampante Embosser la tabella"),
              std::string::npos);
    EXPECT_NE(finestra.box.mostrati[1].testo.find("nel file zeta.txt."), std::string::npos);
}

TEST_F(Tabella, ACopyFileThatCannotBeMadeCancelsTheJobAndSaysSo) {
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::ComboStampanti] = "Zeta";
    fs::create_directory(lavoro.percorso / "Zeta.txt");  // no file can be made in its place
    form->CmdStampa_Click();
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_TRUE(spooler.lavori[0].annullato);
    EXPECT_TRUE(spooler.lavori[0].scritture.empty());
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_NE(finestra.box.mostrati[1].testo.find("Zeta.txt"), std::string::npos);
    EXPECT_EQ(finestra.box.mostrati[1].titolo, "Avviso");
    EXPECT_EQ(form->Modulo1().stampanteCorrente(), "Embosser");
}

TEST_F(Tabella, TheCopyOfAPrinterConnectionIsNamedWithWhatAFileNameCannotHoldReplaced) {
    spooler.elenco.push_back("\\\\server\\coda:braille");
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::ComboStampanti] = "\\\\server\\coda:braille";
    form->CmdStampa_Click();
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_TRUE(spooler.lavori[0].terminato);
    EXPECT_EQ(leggiFile(lavoro.percorso / "__server_coda_braille.txt"), copiaPredefinita());
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_EQ(finestra.box.mostrati[1].titolo, "Riepilogo:");
    EXPECT_NE(finestra.box.mostrati[1].testo.find("nel file __server_coda_braille.txt."),
              std::string::npos)
        << finestra.box.mostrati[1].testo;
}

TEST_F(Tabella, AnExistingCopyIsReplacedAndASpoolerFailureGivesNoSummary) {
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::ComboStampanti] = "Zeta";
    scrivi(lavoro.percorso / "Zeta.txt", std::string(5000, 'x'));
    spooler.scritturaCheFallisce = 10;
    form->CmdStampa_Click();
    EXPECT_EQ(leggiFile(lavoro.percorso / "Zeta.txt"), copiaPredefinita());
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_NE(finestra.box.mostrati[1].titolo, "Riepilogo:");
    EXPECT_TRUE(spooler.lavori[0].annullato);
}

// On a full disk the older copy stays whole, and no empty one is left where there was none.
TEST_F(Tabella, OnAFullDiskTheOlderCopyStaysWholeAndTheJobIsWithdrawnWithTheReason) {
    for (const bool conVecchia : {true, false}) {
        SCOPED_TRACE(conVecchia ? "an older copy" : "no older copy");
        DiscoPiccolo disco(16);
        if (!disco.montato()) GTEST_SKIP() << disco.perche();
        const std::string vecchia = "la copia di ieri\r\n";
        if (conVecchia) scrivi(disco.percorso() / "Zeta.txt", vecchia);
        disco.riempi();
        fs::current_path(disco.percorso());
        spooler.lavori.clear();
        finestra.box.mostrati.clear();
        ASSERT_TRUE(form->Form_Load());
        finestra.testi[Controllo::ComboStampanti] = "Zeta";
        EXPECT_EQ(form->CmdStampa_Click(), EsitoComando::ErroreFile);
        fs::current_path(lavoro.percorso);
        ASSERT_EQ(spooler.lavori.size(), 1u);
        EXPECT_TRUE(spooler.lavori[0].annullato);
        EXPECT_FALSE(spooler.lavori[0].terminato);
        const std::set<std::string> attesi =
            conVecchia ? std::set<std::string>{"Zeta.txt", "riempitivo"}
                       : std::set<std::string>{"riempitivo"};
        std::set<std::string> presenti;
        for (const auto& voce : fs::directory_iterator(disco.percorso()))
            presenti.insert(voce.path().filename().string());
        EXPECT_EQ(presenti, attesi) << "a temporary or empty file left behind";
        if (conVecchia) {
            EXPECT_EQ(leggiFile(disco.percorso() / "Zeta.txt"), vecchia);
        }
        ASSERT_EQ(finestra.box.mostrati.size(), 2u);
        EXPECT_EQ(finestra.box.mostrati[1].testo,
                  "Impossibile scrivere il file Zeta.txt nella cartella " +
                      disco.percorso().string() +
                      " (spazio su disco esaurito).\r\nLa tabella non è stata stampata.");
    }
}

// A value refused that the settings file gave names the file; one typed since does not.
TEST_F(Tabella, AValueRefusedThatCameFromTheSettingsNamesTheFile) {
    scrivi(ini(), "DefaultPath=/\r\nRighe=0\r\nCaratteri=-1\r\n");
    ASSERT_TRUE(form->Form_Load());
    const std::string origine = "viene dal file delle impostazioni:\r\n" + ini().string();
    EXPECT_EQ(form->CmdStampa_Click(), EsitoComando::Rifiutato);
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_EQ(finestra.box.mostrati[1].testo,
              "Non si possono inserire meno di 8 caratteri\r\nperché un gruppo è composto da 8 "
              "caratteri e verrebbe spezzato.\r\nIl valore \"-1\" " + origine);
    finestra.testi[Controllo::TxtCaratteri] = "20";
    EXPECT_EQ(form->CmdStampa_Click(), EsitoComando::Rifiutato);
    ASSERT_EQ(finestra.box.mostrati.size(), 4u);
    EXPECT_EQ(finestra.box.mostrati[3].testo,
              "Il numero delle righe non può essere 0\r\nIl valore \"0\" " + origine);
    finestra.testi[Controllo::TxtCaratteri] = "7";
    finestra.testi[Controllo::TxtRighe] = "20";
    EXPECT_EQ(form->CmdStampa_Click(), EsitoComando::Rifiutato);
    ASSERT_EQ(finestra.box.mostrati.size(), 6u);
    EXPECT_EQ(finestra.box.mostrati[5].testo.find("impostazioni"), std::string::npos);
}

// A read-only copy is the user's "do not change this": it is neither replaced nor made writable.
TEST_F(Tabella, AReadOnlyCopyIsLeftAsItIsAndTheJobWithdrawn) {
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::ComboStampanti] = "Zeta";
    const fs::path copia = lavoro.percorso / "Zeta.txt";
    scrivi(copia, "mia\r\n");
    fs::permissions(copia, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(form->CmdStampa_Click(), EsitoComando::ErroreFile);
    EXPECT_EQ(leggiFile(copia), "mia\r\n");
    EXPECT_EQ(fs::status(copia).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_TRUE(spooler.lavori[0].annullato);
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_NE(finestra.box.mostrati[1].testo.find("Impossibile creare il file Zeta.txt nella "
                                                  "cartella " + lavoro.percorso.string() +
                                                  " (il file è in sola lettura)"),
              std::string::npos)
        << finestra.box.mostrati[1].testo;
    EXPECT_EQ(std::distance(fs::directory_iterator(lavoro.percorso), fs::directory_iterator()), 1);
}

using CaricaFile = Form;

TEST_F(CaricaFile, CopiesThatAreNotAPositiveCountAreRefusedBeforeTheChooser) {
    ASSERT_TRUE(form->Form_Load());
    for (const char* copie : {"", "0", "-2", "0.9", "abc", "  "}) {
        finestra.box.mostrati.clear();
        finestra.testi[Controllo::txtCopie] = copie;
        form->cmdCaricaFile_Click();
        ASSERT_EQ(finestra.box.mostrati.size(), 1u) << copie;
        EXPECT_EQ(finestra.box.mostrati[0].testo, "Il numero di copie deve essere superiore a 0.");
        EXPECT_EQ(finestra.box.mostrati[0].icona, Icona::Avviso);
        EXPECT_EQ(finestra.box.mostrati[0].titolo, "Avviso");
    }
    finestra.box.mostrati.clear();
    finestra.testi[Controllo::txtCopie] = "32768";
    form->cmdCaricaFile_Click();
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_NE(finestra.box.mostrati[0].testo.find("32767"), std::string::npos);
    EXPECT_TRUE(finestra.selettore.richieste.empty());
}

TEST_F(CaricaFile, AsksInTheRememberedFolderAndAStopLeavesEverythingAsItWas) {
    ASSERT_TRUE(form->Form_Load());
    form->DefaultPath = "/dati/";
    finestra.selettore.scelte = {""};
    form->cmdCaricaFile_Click();
    ASSERT_EQ(finestra.selettore.richieste.size(), 1u);
    const auto& r = finestra.selettore.richieste[0];
    EXPECT_EQ(r.lpstrInitialDir, "/dati/");
    EXPECT_EQ(r.lpstrTitle, "Carica File");
    EXPECT_EQ(r.lpstrFilter, "Tutti i Files (*.*)\0*.*\0Testo (*.txt;*.brf)\0*.txt;*.brf\0\0"s);
    EXPECT_EQ(r.nFilterIndex, 1);
    EXPECT_EQ(r.hwndOwner, 4242);
    EXPECT_EQ(r.Flags, 0x1000u);
    EXPECT_TRUE(finestra.box.mostrati.empty());

    // Chosen, then Cancel at the confirmation: DefaultPath and the folder stay.
    scrivi(lavoro.percorso / "f.txt", "x");
    finestra.selettore.scelte = {(lavoro.percorso / "f.txt").string()};
    finestra.box.risposte = {false};
    form->cmdCaricaFile_Click();
    EXPECT_EQ(form->DefaultPath, "/dati/");
    EXPECT_EQ(fs::current_path(), lavoro.percorso);
    EXPECT_TRUE(spooler.chiamate.empty());
}

TEST_F(CaricaFile, SendsEachCopyAsAJobRemembersTheFolderAndEndsInTheFolderItBeganIn) {
    ASSERT_TRUE(form->Form_Load());
    fs::create_directory(lavoro.percorso / "doc");
    const auto file = lavoro.percorso / "doc" / "testo.txt";
    scrivi(file, "A  \r\n  \r\n\r\nB");
    finestra.testi[Controllo::ComboStampanti] = "Zeta";
    finestra.testi[Controllo::txtCopie] = " 2.7 ";
    finestra.selettore.scelte = {file.string()};
    finestra.selettore.cambiaCartella = true;
    form->cmdCaricaFile_Click();

    ASSERT_EQ(spooler.lavori.size(), 2u);
    for (const auto& job : spooler.lavori) {
        EXPECT_EQ(job.dati(), "A\r\n \r\n \r\nB\r\n\x0c");
        EXPECT_TRUE(job.terminato);
    }
    EXPECT_EQ(form->CopiaCorrente, 2);
    EXPECT_EQ(form->DefaultPath, (lavoro.percorso / "doc").string() + "/");
    // Neither the chooser's folder nor the program's (an installed copy's cannot be written):
    // the table that follows writes its copy where the user started.
    EXPECT_EQ(fs::current_path(), lavoro.percorso);
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);  // the confirmation and one summary
    EXPECT_EQ(finestra.box.mostrati[1].titolo, "Riepilogo:");
    EXPECT_EQ(finestra.box.mostrati[1].testo, "Caricato il file " + file.string() +
                                                  "\r\ne inviato alla stampante Zeta.\r\n"
                                                  "Stampate 2 copie.");

    form->CmdStampa_Click();
    EXPECT_TRUE(fs::exists(lavoro.percorso / "Zeta.txt"));
    EXPECT_FALSE(fs::exists(lavoro.percorso / "doc" / "Zeta.txt"));
    EXPECT_FALSE(fs::exists(app.percorso / "Zeta.txt"));
}

// Chooses `percorso` in the chooser and answers OK at the confirmation.
void scegli(FinestraDoppia& finestra, const fs::path& percorso) {
    finestra.selettore.scelte = {percorso.string()};
}

// Where no reader is built (the Windows build has no braille seam), a document is refused with
// its format named and what to do, before the confirmation; nothing is sent.
TEST_F(CaricaFile, WithoutReadersADocumentIsRefusedByItsFormatAndNothingIsSent) {
    const fs::path pdf = lavoro.percorso / "lettera.txt";
    scrivi(pdf, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n\x1b" "A\n");
    ASSERT_TRUE(form->Form_Load());
    scegli(finestra, pdf);
    EXPECT_EQ(form->cmdCaricaFile_Click(), EsitoComando::Rifiutato);
    EXPECT_TRUE(spooler.lavori.empty());
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_EQ(finestra.box.mostrati[0].testo,
              "Il file " + pdf.string() + " è un documento PDF, che questa versione di Velmarin "
              "(per Windows) non legge: non è stato inviato nulla.\r\nSalvarlo come testo "
              "(.txt) dal programma che lo apre, poi caricare quel file.");
    EXPECT_EQ(finestra.box.mostrati[0].titolo, "Avviso");
}

// Where a build lacks some readers (here PDF and Markdown, by a double; both builds read them
// today), the chooser's "Documenti" entry leaves out their extensions, and such a file is
// refused by its format; nothing is sent.
TEST_F(CaricaFile, WhereSomeReadersAreMissingTheChooserOffersOnlyWhatIsReadAndTheRestIsRefused) {
    // Outlives the form, whatever ends the test.
    static struct SenzaPdfNeMarkdown : test::BrailleCodici {
        bool leggeFormato(Formato f) const override {
            return f != Formato::Pdf && f != Formato::Markdown && EDocumento(f);
        }
    } braille;
    form->braille = &braille;
    ASSERT_TRUE(form->Form_Load());
    finestra.selettore.scelte = {""};
    form->cmdCaricaFile_Click();
    ASSERT_EQ(finestra.selettore.richieste.size(), 1u);
    EXPECT_EQ(finestra.selettore.richieste[0].lpstrFilter,
              "Tutti i Files (*.*)\0*.*\0Documenti (*.docx;*.odt;*.epub;*.html;*.htm;*.xhtml)\0"
              "*.docx;*.odt;*.epub;*.html;*.htm;*.xhtml\0Testo (*.txt;*.brf)\0*.txt;*.brf\0\0"s);
    const fs::path md = lavoro.percorso / "nota.md";
    scrivi(md, "# Titolo\n");
    scegli(finestra, md);
    EXPECT_EQ(form->cmdCaricaFile_Click(), EsitoComando::Rifiutato);
    EXPECT_TRUE(spooler.lavori.empty());
    ASSERT_FALSE(finestra.box.mostrati.empty());
    EXPECT_NE(finestra.box.mostrati.back().testo.find(
                  "che questa versione di Velmarin (per Windows) non legge: non è stato inviato nulla."),
              std::string::npos)
        << finestra.box.mostrati.back().testo;
}

TEST_F(CaricaFile, WhatIsNotARegularFileIsRefusedBeforeAnyJobAndWithoutWaiting) {
    const fs::path fifo = lavoro.percorso / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path presa = lavoro.percorso / "presa";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un indirizzo{};
    indirizzo.sun_family = AF_UNIX;
    std::strncpy(indirizzo.sun_path, presa.c_str(), sizeof indirizzo.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&indirizzo), sizeof indirizzo), 0);
    const fs::path rotto = lavoro.percorso / "rotto.txt";
    fs::create_symlink(lavoro.percorso / "manca", rotto);
    fs::create_directory(lavoro.percorso / "cartella");
    struct Caso {
        fs::path percorso;
        std::string motivo;
    } casi[] = {
        {fifo, kMotivoNonOrdinario},  // no writer: an ordinary open waits for ever
        {"/dev/zero", kMotivoNonOrdinario},  // endless: reading it never ends
        {presa, kMotivoNonOrdinario},
        {rotto, "percorso inesistente"},
        {lavoro.percorso / "cartella", kMotivoCartella},
    };
    ASSERT_TRUE(form->Form_Load());
    const Scadenza scadenza("Carica File on a pipe, a device or a socket", std::chrono::seconds(10));
    for (const auto& c : casi) {
        SCOPED_TRACE(c.percorso.string());
        finestra.box.mostrati.clear();
        fs::current_path(lavoro.percorso);
        scegli(finestra, c.percorso);
        form->cmdCaricaFile_Click();
        ASSERT_EQ(finestra.box.mostrati.size(), 2u);
        EXPECT_EQ(finestra.box.mostrati[1].testo, MessaggioFileIlleggibile(c.percorso.string(), c.motivo));
        EXPECT_EQ(finestra.box.mostrati[1].titolo, "Avviso");
        EXPECT_EQ(finestra.box.mostrati[1].icona, Icona::Avviso);
        EXPECT_EQ(fs::current_path(), lavoro.percorso);
    }
    EXPECT_TRUE(spooler.chiamate.empty()) << "refused before any job is begun";
    close(fd);
}

TEST_F(CaricaFile, LinesEndedByLfAloneReachThePrinterAsLines) {
    ASSERT_TRUE(form->Form_Load());
    const fs::path file = lavoro.percorso / "linux.txt";
    scrivi(file, "prima riga  \nseconda\n\nterza\r\n");
    scegli(finestra, file);
    form->cmdCaricaFile_Click();
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_EQ(spooler.lavori[0].scritture,
              (std::vector<std::string>{"prima riga\r\n", "seconda\r\n", " \r\n", "terza\r\n", "\f"}));
}

TEST_F(CaricaFile, AHugeFileWithoutLineEndsGoesOutInBoundedMemory) {
    // 512 MiB of NUL bytes, sparse: one line, which the program once held whole.
    const fs::path file = lavoro.percorso / "nul.txt";
    scrivi(file, "");
    const std::uintmax_t dimensione = std::uintmax_t{512} << 20;
    fs::resize_file(file, dimensione);
    spooler.conservaDati = false;
    ASSERT_TRUE(form->Form_Load());
    scegli(finestra, file);
    rusage prima{}, dopo{};
    getrusage(RUSAGE_SELF, &prima);
    form->cmdCaricaFile_Click();
    getrusage(RUSAGE_SELF, &dopo);
    EXPECT_LT(dopo.ru_maxrss - prima.ru_maxrss, 16 * 1024) << "peak resident memory grew (KiB)";
    EXPECT_EQ(spooler.byteRicevuti, dimensione + 3);  // the NULs, CR LF and the form feed
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_EQ(finestra.box.mostrati[1].titolo, "Riepilogo:");
}

TEST_F(CaricaFile, CharactersWithoutACodeAreToldOnceAfterTheSummaryOfTheLastCopy) {
    ASSERT_TRUE(form->Form_Load());
    const fs::path file = lavoro.percorso / "frecce.txt";
    scrivi(file, "\xEF\xBB\xBF" "citt\xC3\xA0 \xE2\x86\x92\r\n");
    finestra.testi[Controllo::txtCopie] = "3";
    scegli(finestra, file);
    form->cmdCaricaFile_Click();
    ASSERT_EQ(spooler.lavori.size(), 3u);
    for (const auto& job : spooler.lavori) EXPECT_EQ(job.dati(), "citt\xE0 ?\r\n\x0c");
    ASSERT_EQ(finestra.box.mostrati.size(), 3u);
    EXPECT_EQ(finestra.box.mostrati[1].titolo, "Riepilogo:");
    EXPECT_EQ(finestra.box.mostrati[2].testo,
              "Il file " + file.string() + " contiene 1 carattere senza un codice nella code page "
              "1252 dell'embosser: è stato inviato come \"?\".\r\nCarattere: \xE2\x86\x92 (U+2192).");
    EXPECT_EQ(finestra.box.mostrati[2].titolo, "Avviso");
    EXPECT_EQ(finestra.box.mostrati[2].icona, Icona::Avviso);
}

TEST_F(CaricaFile, AHugeUnicodeFileIsConvertedInBoundedMemory) {
    // 256 MiB of UTF-16, sparse: its NUL characters are one line, converted a block at a time.
    const fs::path file = lavoro.percorso / "utf16.txt";
    scrivi(file, "\xFF\xFE");
    const std::uintmax_t dimensione = std::uintmax_t{256} << 20;
    fs::resize_file(file, dimensione + 2);
    spooler.conservaDati = false;
    ASSERT_TRUE(form->Form_Load());
    scegli(finestra, file);
    rusage prima{}, dopo{};
    getrusage(RUSAGE_SELF, &prima);
    form->cmdCaricaFile_Click();
    getrusage(RUSAGE_SELF, &dopo);
    EXPECT_LT(dopo.ru_maxrss - prima.ru_maxrss, 16 * 1024) << "peak resident memory grew (KiB)";
    EXPECT_EQ(spooler.byteRicevuti, dimensione / 2 + 3);  // one code a character, CR LF, FF
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_EQ(finestra.box.mostrati[1].titolo, "Riepilogo:");
}

TEST_F(CaricaFile, AFailedWriteEndsTheReadingAndTheCopies) {
    ASSERT_TRUE(form->Form_Load());
    const fs::path file = lavoro.percorso / "indice.brl";
    scrivi(file, "\x1b" + std::string(1 << 20, 'x'));
    spooler.scritturaCheFallisce = 5;
    finestra.testi[Controllo::txtCopie] = "3";
    scegli(finestra, file);
    form->cmdCaricaFile_Click();
    EXPECT_EQ(std::count(spooler.chiamate.begin(), spooler.chiamate.end(), "scrivi"), 5);
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_TRUE(spooler.lavori[0].annullato);
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_EQ(finestra.box.mostrati[1].titolo, "Avviso");
    EXPECT_NE(finestra.box.mostrati[1].testo.find("scrittura rifiutata"), std::string::npos);
}

// A sending that stops after some copies never says that nothing was printed: the failure names
// the copy that failed, and a box after it says how many went out whole and what became of the
// rest.
TEST_F(CaricaFile, ASendingThatStopsAfterSomeCopiesSaysWhichWentOutWhole) {
    const fs::path file = lavoro.percorso / "testo.txt";
    const std::string percorso = file.string();
    struct Caso {
        const char* nome;
        int lavoro;  // the fault comes during this job's first write
        std::function<void(SpoolerRegistratore&)> guasto;
        bool rigaDiComando;
        EsitoComando esito;
        std::vector<std::string> avvisi;  // after the confirmation
    } casi[] = {
        {"the print server stops between copy 2 and 3", 2,
         [](SpoolerRegistratore& s) {
             s.esitoRicerca = EsitoSpooler::errore("il server di stampa non è raggiungibile");
         },
         false, EsitoComando::ErroreStampa,
         {"Impossibile stampare: il server di stampa non è raggiungibile.\r\nLa copia 3 non è "
          "stata stampata.",
          "Copie inviate per intero: 2 di 3.\r\nNon è stato possibile iniziare la copia 3."}},
        {"the file is deleted after copy 1", 1,
         [&](SpoolerRegistratore&) { fs::remove(file); }, false, EsitoComando::ErroreFile,
         {"Impossibile leggere il file " + percorso + " (percorso inesistente).\r\nLa copia 2 non "
          "è stata stampata.",
          "Copie inviate per intero: 1 di 3.\r\nLa copia 2 è stata ritirata dalla coda di stampa; "
          "le copie successive non sono state inviate."}},
        {"the server fails in the middle of copy 2", 2,
         [](SpoolerRegistratore& s) { s.esitoFine = EsitoSpooler::errore("il server è caduto"); },
         false, EsitoComando::ErroreStampa,
         {"La stampante Embosser non ha accettato il lavoro di stampa: il server è caduto.\r\nIl "
          "lavoro è stato annullato.",
          "Copie inviate per intero: 1 di 3.\r\nLa copia 2 è stata ritirata dalla coda di stampa; "
          "le copie successive non sono state inviate."}},
        {"the queue is deleted between copies, in the window", 2,
         [](SpoolerRegistratore& s) { s.elenco = {"Alfa", "Zeta"}; }, false,
         EsitoComando::ErroreStampa,
         {"The Printer Name you typed wasn't recognized.",
          "Copie inviate per intero: 2 di 3.\r\nNon è stato possibile iniziare la copia 3."}},
        {"the queue is deleted between copies, on the command line", 2,
         [](SpoolerRegistratore& s) { s.elenco = {"Alfa", "Zeta"}; }, true,
         EsitoComando::ErroreStampa,
         {"La stampante Embosser non è più installata.\r\nLa copia 3 non è stata stampata.",
          "Copie inviate per intero: 2 di 3.\r\nNon è stato possibile iniziare la copia 3."}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        SpoolerRegistratore s;
        s.elenco = {"Alfa", "Embosser", "Zeta"};
        s.predefinitaDiSistema = "Embosser";
        FinestraDoppia f;
        FormStampa form(f, s, istanza,
                        AmbienteApplicazione{app.percorso.string(), (utente.percorso / "V").string()});
        form.Modulo1().nomeEsatto = c.rigaDiComando;
        ASSERT_TRUE(form.Form_Load());
        scrivi(file, "riga\r\n");
        s.allaScrittura = [&](int n) {
            if (n == 1 && static_cast<int>(s.lavori.size()) == c.lavoro) c.guasto(s);
        };
        f.testi[Controllo::txtCopie] = "3";
        EXPECT_EQ(form.CaricaFileScelto(percorso), c.esito);
        ASSERT_FALSE(f.box.mostrati.empty());
        std::vector<std::string> avvisi;
        for (std::size_t i = 1; i < f.box.mostrati.size(); ++i)
            avvisi.push_back(f.box.mostrati[i].testo);
        EXPECT_EQ(avvisi, c.avvisi);
        // Never sent to another printer in place of the one that went.
        for (const auto& job : s.lavori) EXPECT_EQ(job.stampante, "Embosser");
        EXPECT_TRUE(form.Modulo1().nonStampato.empty());
    }
}

TEST_F(CaricaFile, AFolderWhoseNameHoldsALineEndIsNotRememberedAndTheFileIsSentAllTheSame) {
    ASSERT_TRUE(form->Form_Load());
    form->DefaultPath = "/prima/";
    for (const char* nome : {"a\rb", "a\nb"}) {
        SCOPED_TRACE(nome);
        finestra.box.mostrati.clear();
        spooler.lavori.clear();
        const fs::path cartella = lavoro.percorso / nome;
        fs::create_directory(cartella);
        scrivi(cartella / "f.txt", "A");
        scegli(finestra, cartella / "f.txt");
        form->cmdCaricaFile_Click();
        EXPECT_EQ(form->DefaultPath, "/prima/");
        ASSERT_EQ(finestra.box.mostrati.size(), 3u);
        EXPECT_NE(finestra.box.mostrati[1].testo.find("non verrà ricordata"), std::string::npos);
        EXPECT_EQ(finestra.box.mostrati[1].titolo, "Avviso");
        EXPECT_EQ(finestra.box.mostrati[1].icona, Icona::Avviso);
        EXPECT_EQ(finestra.box.mostrati[2].titolo, "Riepilogo:");
        EXPECT_EQ(spooler.lavori.size(), 1u);
    }
    form->CmdChiudi_Click();
    EXPECT_EQ(leggiFile(ini()).substr(0, 21), "DefaultPath=/prima/\r\n");
}

TEST_F(CaricaFile, AnExceptionInACommandIsToldTheJobWithdrawnAndTheWindowGoesOn) {
    ASSERT_TRUE(form->Form_Load());
    const fs::path file = lavoro.percorso / "testo.txt";
    scrivi(file, "A\r\nB\r\nC\r\n");
    struct Caso {
        const char* nome;
        std::function<void(int)> guasto;
        std::string motivo;
    } casi[] = {
        {"memoria", [](int n) { if (n == 2) throw std::bad_alloc(); }, "memoria insufficiente"},
        {"altro", [](int n) { if (n == 2) throw std::runtime_error("guasto del driver"); },
         "guasto del driver"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        spooler.allaScrittura = c.guasto;
        for (int comando = 0; comando < 2; ++comando) {
            finestra.box.mostrati.clear();
            spooler.lavori.clear();
            scegli(finestra, file);
            if (comando == 0)
                form->cmdCaricaFile_Click();
            else
                form->CmdStampa_Click();
            ASSERT_EQ(finestra.box.mostrati.size(), 2u) << comando;
            EXPECT_EQ(finestra.box.mostrati[1].testo,
                      "Si è verificato un errore imprevisto (" + c.motivo +
                          ").\r\nIl comando è stato interrotto; il programma resta aperto.");
            EXPECT_EQ(finestra.box.mostrati[1].titolo, "Avviso");
            EXPECT_EQ(finestra.box.mostrati[1].icona, Icona::Avviso);
            ASSERT_EQ(spooler.lavori.size(), 1u);
            EXPECT_TRUE(spooler.lavori[0].annullato) << "nothing half-sent stays in the queue";
            EXPECT_EQ(form->Modulo1().stampanteCorrente(), "Embosser");
        }
    }
    // The window still works.
    spooler.allaScrittura = nullptr;
    finestra.box.mostrati.clear();
    form->CmdStampa_Click();
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_EQ(finestra.box.mostrati[1].titolo, "Riepilogo:");
    EXPECT_FALSE(finestra.scaricata);
}

// The progress box, through the window double.
struct Avanzamento : CaricaFile {
    AvanzamentoRegistrato& box = finestra.avanzamentoDoppio;
    fs::path file;
    void SetUp() override {
        CaricaFile::SetUp();
        ASSERT_TRUE(form->Form_Load());
        file = lavoro.percorso / "testo.txt";
        // Several reader blocks, so that a copy is told in several steps.
        scrivi(file, std::string(3 * LettoreRighe::kBuffer, 'x') + "\r\n");
        scegli(finestra, file);
        form->ritardoAvanzamento = std::chrono::milliseconds(0);
    }
    int terminati() const {
        int n = 0;
        for (const auto& j : spooler.lavori) n += j.terminato;
        return n;
    }
};

TEST_F(Avanzamento, ASendThatTakesLongShowsWhichCopyAndHowMuchOfTheFileThenCloses) {
    form->intervalloAvanzamento = std::chrono::milliseconds(0);
    finestra.testi[Controllo::txtCopie] = "3";
    form->cmdCaricaFile_Click();
    ASSERT_FALSE(box.passi.empty());
    EXPECT_EQ(box.passi.front().tipo, "apri");
    // First the file is classified: read through, as it holds no ESC.
    EXPECT_EQ(box.passi.front().testo.rfind("Invio in corso|Esame del file: ", 0), 0u)
        << box.passi.front().testo;
    // The bar and the text say the same thing: the share of the step that the text names.
    std::string testi;
    for (const auto& passo : box.passi) {
        if (passo.tipo == "chiudi") continue;
        testi += passo.testo + "\n";
        const auto cento = passo.testo.find('%');
        ASSERT_NE(cento, std::string::npos) << passo.testo;
        const auto inizio = passo.testo.find_last_of(' ', cento) + 1;
        EXPECT_EQ(std::to_string(passo.percento), passo.testo.substr(inizio, cento - inizio))
            << passo.testo;
    }
    for (const char* copia : {"Invio della copia 1 di 3: 0% del file.\n",
                              "Invio della copia 2 di 3: 0% del file.\n",
                              "Invio della copia 3 di 3: 100% del file.\n"})
        EXPECT_NE(testi.find(copia), std::string::npos) << copia << " not in:\n" << testi;
    ASSERT_GE(box.passi.size(), 2u);
    EXPECT_EQ(box.passi[box.passi.size() - 2].percento, 100);
    EXPECT_EQ(box.passi.back().tipo, "chiudi");
    EXPECT_FALSE(box.aperto);
    EXPECT_GE(box.domande, 3) << "asked at least at every copy";
    EXPECT_EQ(terminati(), 3);
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_EQ(finestra.box.mostrati[1].titolo, "Riepilogo:");
}

TEST_F(Avanzamento, AQuickSendShowsNoBox) {
    form->ritardoAvanzamento = std::chrono::milliseconds(60000);
    finestra.testi[Controllo::txtCopie] = "3";
    form->cmdCaricaFile_Click();
    EXPECT_TRUE(box.passi.empty());
    EXPECT_EQ(terminati(), 3);
}

TEST_F(Avanzamento, AnnullaWithdrawsTheJobBeingBuiltAndTellsHowManyCopiesWentWhole) {
    finestra.testi[Controllo::txtCopie] = "5";
    // "Annulla" once the third copy's job holds some of the file.
    box.aOgniDomanda = [&] {
        if (spooler.lavori.size() == 3 && !spooler.lavori[2].scritture.empty() && box.annullaAllaDomanda == 0)
            box.annullaAllaDomanda = box.domande;
    };
    form->cmdCaricaFile_Click();
    ASSERT_EQ(spooler.lavori.size(), 3u);
    EXPECT_EQ(terminati(), 2);
    EXPECT_TRUE(spooler.lavori[2].annullato);
    EXPECT_FALSE(spooler.lavori[2].terminato);
    EXPECT_FALSE(box.aperto);
    ASSERT_EQ(finestra.box.mostrati.size(), 2u) << "no summary";
    EXPECT_EQ(finestra.box.mostrati[1].testo,
              "Invio annullato.\r\nCopie inviate per intero: 2 di 5.\r\n"
              "La copia che era in preparazione è stata ritirata dalla coda di stampa.");
    EXPECT_EQ(finestra.box.mostrati[1].titolo, "Avviso");
    EXPECT_EQ(finestra.box.mostrati[1].icona, Icona::Avviso);
    EXPECT_EQ(fs::current_path(), lavoro.percorso);

    // Still classifying the file: nothing was begun.
    spooler.lavori.clear();
    finestra.box.mostrati.clear();
    box.domande = 0;
    box.aOgniDomanda = nullptr;
    box.annullaAllaDomanda = 1;
    scegli(finestra, file);
    form->cmdCaricaFile_Click();
    EXPECT_TRUE(spooler.lavori.empty());
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_EQ(finestra.box.mostrati[1].testo, "Invio annullato.\r\nCopie inviate per intero: 0 di 5.");
}

TEST_F(Avanzamento, AMessageDuringTheSendNeverStandsBehindTheBox) {
    spooler.esitoInizio = EsitoSpooler::errore("coda piena");  // every copy fails to begin
    finestra.testi[Controllo::txtCopie] = "3";
    finestra.registro = &registro;
    registro.clear();
    form->cmdCaricaFile_Click();
    bool aperto = false;
    int avvisi = 0;
    for (const auto& voce : registro) {
        if (voce == "avanzamento:apri") aperto = true;
        if (voce == "avanzamento:chiudi") aperto = false;
        if (voce.rfind("box:", 0) == 0) {
            EXPECT_FALSE(aperto) << "a box over the progress box";
            ++avvisi;
        }
    }
    EXPECT_EQ(avvisi, 4) << "the confirmation and one failure per copy";
    EXPECT_FALSE(box.aperto);
}

// After the last job the command follows its jobs: through the window double and a spooler that
// says, at each look, what became of them.
struct Consegna : Form {
    using Fase = StatoConsegna::Fase;
    fs::path file;
    void SetUp() override {
        Form::SetUp();
        ASSERT_TRUE(form->Form_Load());
        spooler.conId = true;
        form->Modulo1().attesaConsegna = std::chrono::milliseconds(80);
        finestra.testi[Controllo::ComboStampanti] = "Zeta";
        file = lavoro.percorso / "testo.txt";
        scrivi(file, "riga\r\n");
    }
    void nessunoRitirato() {
        for (const auto& j : spooler.lavori) EXPECT_FALSE(j.annullato) << "a job followed was withdrawn";
    }
};

// Three outcomes: every job at the device (the summary as always), some job still in its queue
// (the summary opens with which queue holds how many jobs and why, and says only what was sent),
// some job not printed (a warning instead of the summary).
TEST_F(Consegna, OnlyJobsAtTheDeviceAreSummarisedAsPrintedAndAWaitingOneOpensTheSummary) {
    const std::string tabella =
        "E' stata inviata alla stampante Zeta la tabella di caratteri da 32 a 255 in 3 pagine con 3 "
        "gruppi.\r\nE' stata scritta la stessa tabella nel file Zeta.txt.";
    const std::string caricato =
        "Caricato il file " + file.string() + "\r\ne inviato alla stampante Zeta.\r\n";
    const StatoConsegna attende{Fase::InCoda, "la stampante non risponde"};
    const StatoConsegna rifiutato{Fase::NonConsegnato, "la stampante ha rifiutato il documento"};
    struct Caso {
        const char* nome;
        bool tabella;  // else the file, in two copies
        std::uint32_t quale;  // the job that does not arrive, 0 for none
        StatoConsegna stato;
        EsitoComando esito;
        std::string titolo, testo;
        Icona icona;
    } casi[] = {
        {"table printed", true, 0, {}, EsitoComando::Riuscito, "Riepilogo:",
         "Stampa conclusa.\r\n" + tabella, Icona::Nessuna},
        {"table waits", true, 1, attende, EsitoComando::InCoda, "Riepilogo:",
         "Il lavoro è in attesa nella coda della stampante Zeta, che non l'ha ancora ricevuto: la "
         "stampante non risponde.\r\n" + tabella, Icona::Avviso},
        {"table refused", true, 1, rifiutato, EsitoComando::ErroreStampa, "Avviso",
         "Il lavoro di stampa non è arrivato alla stampante Zeta: la stampante ha rifiutato il "
         "documento.", Icona::Avviso},
        {"both copies printed", false, 0, {}, EsitoComando::Riuscito, "Riepilogo:",
         caricato + "Stampate 2 copie.", Icona::Nessuna},
        {"second copy waits", false, 2, attende, EsitoComando::InCoda, "Riepilogo:",
         "Un lavoro su 2 è in attesa nella coda della stampante Zeta, che non l'ha ancora "
         "ricevuto: la stampante non risponde.\r\n" + caricato + "Inviate 2 copie.", Icona::Avviso},
        {"first copy refused", false, 1, rifiutato, EsitoComando::ErroreStampa, "Avviso",
         "Un lavoro di stampa su 2 non è arrivato alla stampante Zeta: la stampante ha rifiutato il "
         "documento.", Icona::Avviso},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        finestra.box.mostrati.clear();
        spooler.lavori.clear();
        spooler.sguardi.clear();
        spooler.statoDi = [&](std::uint32_t id, int) { return id == c.quale ? c.stato : StatoConsegna{}; };
        EsitoComando esito;
        if (c.tabella) {
            esito = form->CmdStampa_Click();
        } else {
            finestra.testi[Controllo::txtCopie] = "2";
            finestra.selettore.scelte = {file.string()};
            esito = form->cmdCaricaFile_Click();
        }
        EXPECT_EQ(esito, c.esito);
        ASSERT_EQ(finestra.box.mostrati.size(), 2u) << "the confirmation, then one box";
        EXPECT_EQ(finestra.box.mostrati[1].titolo, c.titolo);
        EXPECT_EQ(finestra.box.mostrati[1].testo, c.testo);
        EXPECT_EQ(finestra.box.mostrati[1].icona, c.icona);
        // Every job of this command was looked at, and none of an earlier one.
        const std::set<std::uint32_t> guardati(spooler.sguardi.begin(), spooler.sguardi.end());
        EXPECT_EQ(guardati.size(), spooler.lavori.size());
        nessunoRitirato();
    }
}

// Files given together: the first one that did not go out tells how the command ended; when all
// went out, one still waiting in its queue does.
TEST_F(Consegna, OfSeveralFilesAFailureWinsOverAJobStillWaiting) {
    const fs::path manca = lavoro.percorso / "manca.txt";
    spooler.statoDi = [](std::uint32_t id, int) {
        return id == 1 ? StatoConsegna{Fase::InCoda, "la stampante non risponde"} : StatoConsegna{};
    };
    EXPECT_EQ(form->CaricaFileDati({file.string(), file.string()}), EsitoComando::InCoda);
    spooler.lavori.clear();
    spooler.sguardi.clear();
    EXPECT_EQ(form->CaricaFileDati({file.string(), manca.string()}), EsitoComando::ErroreFile);
}

// The wait shows in the progress box once it has lasted the box's delay, with a bar of unknown
// length and words that say what Annulla does now; Annulla ends the wait and withdraws nothing.
TEST_F(Consegna, TheWaitShowsInTheProgressBoxAndAnnullaOnlyStopsIt) {
    using Orologio = std::chrono::steady_clock;
    AvanzamentoRegistrato& box = finestra.avanzamentoDoppio;
    form->ritardoAvanzamento = std::chrono::milliseconds(0);
    form->Modulo1().attesaConsegna = std::chrono::seconds(30);
    spooler.statoDi = [](std::uint32_t, int) { return StatoConsegna{Fase::InCoda, "lenta"}; };
    box.annullaAllaDomanda = 3;
    const auto inizio = Orologio::now();
    form->CmdStampa_Click();
    EXPECT_LT(Orologio::now() - inizio, std::chrono::seconds(10));
    ASSERT_FALSE(box.passi.empty());
    EXPECT_EQ(box.passi.front().tipo, "apri");
    EXPECT_EQ(box.passi.front().testo,
              "Invio in corso|In attesa che la stampante Zeta confermi di aver ricevuto il lavoro. "
              "Annulla smette di attendere: il lavoro resta in coda.");
    EXPECT_EQ(box.passi.front().percento, -1);
    EXPECT_EQ(box.passi.back().tipo, "chiudi");
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_EQ(finestra.box.mostrati[1].testo.rfind("Il lavoro è in attesa nella coda della "
                                                   "stampante Zeta, che non l'ha ancora ricevuto: "
                                                   "lenta.\r\n",
                                                   0),
              0u)
        << finestra.box.mostrati[1].testo;
    nessunoRitirato();
}

// A command that ends without its summary (here "Annulla" in the second copy) leaves its jobs to
// themselves: the next command follows its own only.
TEST_F(Consegna, TheNextCommandFollowsItsOwnJobsOnly) {
    AvanzamentoRegistrato& box = finestra.avanzamentoDoppio;
    form->ritardoAvanzamento = std::chrono::milliseconds(0);
    scrivi(file, std::string(3 * LettoreRighe::kBuffer, 'x'));
    box.aOgniDomanda = [&] {
        if (spooler.lavori.size() == 2 && !spooler.lavori[1].scritture.empty() && box.annullaAllaDomanda == 0)
            box.annullaAllaDomanda = box.domande;
    };
    finestra.testi[Controllo::txtCopie] = "3";
    finestra.selettore.scelte = {file.string()};
    form->cmdCaricaFile_Click();
    ASSERT_EQ(spooler.lavori.size(), 2u);
    ASSERT_TRUE(spooler.lavori[0].terminato);
    EXPECT_TRUE(spooler.sguardi.empty());
    box.aOgniDomanda = nullptr;
    box.annullaAllaDomanda = 0;
    form->CmdStampa_Click();
    EXPECT_EQ(spooler.sguardi, std::vector<std::uint32_t>{3});
}

}  // namespace
