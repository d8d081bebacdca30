// Start-up, "Chiudi" and the table command through the window double and a recording spooler.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FinestraDoppia.h"
#include "FormStampa.h"
#include "Modulo1.h"
#include "Versione.h"

using namespace velmarin;
using namespace velmarin::test;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF pairs as they are on disk, which the exact comparisons and byte counts
// below rely on. A file that cannot be opened gives an empty string, the same as an empty file, so
// a test that must tell the two apart asks fs::exists.
std::string leggi(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole content without translating line ends. The stream closes on return, so the
// bytes are on disk before the form under test opens the file.
void scrivi(const fs::path& p, const std::string& dati) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << dati;
}

struct CartellaTemporanea {
    fs::path percorso;
    CartellaTemporanea() {
        // mkdtemp writes the unique suffix over the six X's in place, so it needs a writable
        // buffer: hence a named std::string and data(), not a temporary or c_str().
        std::string modello = (fs::temp_directory_path() / "velmarin-app-XXXXXX").string();
        percorso = mkdtemp(modello.data());
    }
    ~CartellaTemporanea() {
        // With an error_code, remove_all reports a failed removal instead of throwing, and an
        // exception leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(percorso, ec);
    }
};

// The form works on the doubles themselves, not on copies: tests change the spooler or the boxes
// after SetUp and the form sees it. Members are destroyed in reverse order, so the form goes
// before the doubles it uses, and the three folders go last.
struct Form : ::testing::Test {
    CartellaTemporanea app, utente, lavoro;
    // One log shared by the window and the instance double, so that the order of events across the
    // two can be compared as a single list.
    std::vector<std::string> registro;
    FinestraDoppia finestra;
    SpoolerRegistratore spooler;
    IstanzaDoppia istanza;
    std::unique_ptr<FormStampa> form;
    // Initialised while the fixture is constructed, before SetUp changes the current folder, so it
    // holds the folder the test program was started in.
    fs::path cartellaIniziale = fs::current_path();

    void SetUp() override {
        finestra.registro = &registro;
        istanza.registro = &registro;
        spooler.elenco = {"Alfa", "Embosser", "Zeta"};
        spooler.predefinitaDiSistema = "Embosser";
        // The first path is the program's folder, the second the user's own settings folder. Its
        // last part, "Velmarin", does not exist yet: the form has to create it when it needs it.
        form = std::make_unique<FormStampa>(
            finestra, spooler, istanza,
            AmbienteApplicazione{app.percorso.string(), (utente.percorso / "Velmarin").string()});
        // The table's copy is written under a relative name, so the current folder decides where
        // it lands. A folder of its own, apart from the program's, also makes a later change of
        // current folder visible.
        fs::current_path(lavoro.percorso);
    }
    // Runs before the members are destroyed. Leaving the process inside a folder about to be
    // removed would make fs::current_path() fail when the next fixture is constructed.
    void TearDown() override { fs::current_path(cartellaIniziale); }

    fs::path ini() const { return app.percorso / "Velmarin.ini"; }
};

using Avvio = Form;

// The instance check comes before anything touches the window, and the default printer is selected
// after the list has been filled, although it stands second in that list.
TEST_F(Avvio, RunsItsStepsInOrderAndShowsTheDefaults) {
    ASSERT_TRUE(form->Form_Load());
    EXPECT_EQ(registro, (std::vector<std::string>{"istanza", "caption", "stampante:Alfa",
                                                  "stampante:Embosser", "stampante:Zeta",
                                                  "testo:0=Embosser"}));
    EXPECT_EQ(finestra.caption,
              std::string("Velmarin ") + versione::kNoteLegali + " Versione 1.0.0");
    // AppDir is the program's folder with a separator added. With no settings file to read,
    // DefaultPath takes the same value.
    EXPECT_EQ(form->AppDir, app.percorso.string() + "/");
    EXPECT_EQ(form->DefaultPath, form->AppDir);
    EXPECT_EQ(form->Modulo1().StampantePredefinita(), "Embosser");
    EXPECT_EQ(finestra.testi[Controllo::TxtCaratteri], "29");
    EXPECT_EQ(finestra.testi[Controllo::TxtRighe], "27");
    EXPECT_EQ(finestra.testi[Controllo::txtCopie], "1");
    EXPECT_TRUE(finestra.box.mostrati.empty());
}

// The check for another instance ends Form_Load at once: it returns false after a single box, with
// no caption set and no printer listed.
TEST_F(Avvio, SecondInstanceIsToldAndDoesNothingElse) {
    istanza.esito = EsitoIstanza::GiaInEsecuzione;
    // Values unlike the window's own 27 and 29, so that reading the file by mistake would show in
    // the boxes, and rewriting it would show in its bytes.
    scrivi(ini(), "DefaultPath=/x/\r\nRighe=5\r\nCaratteri=9\r\n");
    EXPECT_FALSE(form->Form_Load());
    EXPECT_EQ(registro, (std::vector<std::string>{"istanza", "box:Avviso"}));
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_EQ(finestra.box.mostrati[0].testo, "Il programma Velmarin è gia in esecuzione.");
    EXPECT_EQ(finestra.box.mostrati[0].icona, Icona::Avviso);
    EXPECT_EQ(finestra.box.mostrati[0].pulsanti, Pulsanti::Ok);
    EXPECT_EQ(finestra.testi[Controllo::TxtRighe], "27");
    EXPECT_EQ(leggi(ini()), "DefaultPath=/x/\r\nRighe=5\r\nCaratteri=9\r\n");
}

TEST_F(Avvio, ReadsTheSettingsFileBesideTheProgram) {
    scrivi(ini(), "DefaultPath=/dati/braille\r\nRighe=30\r\nCaratteri=40\r\n");
    ASSERT_TRUE(form->Form_Load());
    // The file holds the folder without a final separator and the form adds it: "/dati/braille"
    // becomes "/dati/braille/".
    EXPECT_EQ(form->DefaultPath, "/dati/braille/");
    EXPECT_EQ(finestra.testi[Controllo::TxtRighe], "30");
    EXPECT_EQ(finestra.testi[Controllo::TxtCaratteri], "40");
}

TEST_F(Avvio, ASettingsFileThatCannotBeReadIsToldAndTheDefaultsStay) {
    // Its length can be read, its bytes cannot: reading /proc/self/mem at offset 0 fails, for
    // root too.
    fs::create_symlink("/proc/self/mem", ini());
    // An unreadable file does not stop the start: Form_Load still returns true, after one warning
    // that carries the file's full path.
    ASSERT_TRUE(form->Form_Load());
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_EQ(finestra.box.mostrati[0].titolo, "Avviso");
    EXPECT_EQ(finestra.box.mostrati[0].icona, Icona::Avviso);
    EXPECT_NE(finestra.box.mostrati[0].testo.find(ini().string()), std::string::npos);
    EXPECT_EQ(finestra.testi[Controllo::TxtRighe], "27");
    EXPECT_EQ(form->DefaultPath, form->AppDir);
}

// Present but empty differs from missing. A missing file leaves DefaultPath equal to AppDir; an
// empty one gives an empty folder name, which becomes "/" once the separator is added. The number
// of lines keeps the window's value in both cases.
TEST_F(Avvio, AnEmptySettingsFileCountsAsPresent) {
    scrivi(ini(), "");
    ASSERT_TRUE(form->Form_Load());
    EXPECT_EQ(form->DefaultPath, "/");
    EXPECT_EQ(finestra.testi[Controllo::TxtRighe], "27");
}

// Both the list and the system default are emptied before Form_Load, which reads them. The start
// must not depend on there being a printer to select.
TEST_F(Avvio, NoPrinterInstalledStillOpensWithAnEmptyBox) {
    spooler.elenco.clear();
    spooler.predefinitaDiSistema.clear();
    ASSERT_TRUE(form->Form_Load());
    EXPECT_TRUE(finestra.stampanti.empty());
    EXPECT_EQ(finestra.testi[Controllo::ComboStampanti], "");
}

TEST_F(Avvio, AppDirGainsASeparatorEvenAfterOne) {
    // A form of its own, because the fixture's program folder has no final separator. AppDir adds
    // one without looking, so "/" becomes "//"; DefaultPath, by contrast, gets one only when it is
    // missing, as the read-back test under Chiudi shows.
    FormStampa radice(finestra, spooler, istanza, AmbienteApplicazione{"/", utente.percorso.string()});
    ASSERT_TRUE(radice.Form_Load());
    EXPECT_EQ(radice.AppDir, "//");
}

// The answer depends on whether a length can be obtained, not on its value: a file of 0 bytes is
// there, while a missing name and a folder are not.
TEST(EsisteFileTest, AnyReadableLengthIsThereAndEveryFailureIsNo) {
    CartellaTemporanea t;
    scrivi(t.percorso / "vuoto", "");
    EXPECT_TRUE(EsisteFile((t.percorso / "vuoto").string()));
    EXPECT_FALSE(EsisteFile((t.percorso / "manca").string()));
    EXPECT_FALSE(EsisteFile(t.percorso.string()));  // a folder has no file length
    EXPECT_FALSE(EsisteFile(""));
}

using Chiudi = Form;

TEST_F(Chiudi, MakesTheProgramFolderCurrentWritesTheSettingsAndUnloads) {
    ASSERT_TRUE(form->Form_Load());
    // The boxes are written as they stand, neither trimmed nor checked: " 12 " keeps its spaces
    // and an emptied box leaves its key with nothing after the equals sign.
    finestra.testi[Controllo::TxtRighe] = " 12 ";
    finestra.testi[Controllo::TxtCaratteri] = "";
    form->DefaultPath = "/home/utente/documenti/";
    form->CmdChiudi_Click();
    // SetUp left the working folder current, so this holds only if closing really moved to the
    // program's folder.
    EXPECT_EQ(fs::current_path(), app.percorso);
    EXPECT_EQ(leggi(ini()), "DefaultPath=/home/utente/documenti/\r\nRighe= 12 \r\nCaratteri=\r\n");
    EXPECT_TRUE(finestra.scaricata);
    EXPECT_TRUE(finestra.box.mostrati.empty());
}

// Both values contain an equals sign, so reading must split a line at the first one only:
// "Caratteri=Dodici = 12" gives back "Dodici = 12". The text is kept although it is not a number,
// since numbers are checked when a command runs, not when settings are saved or read.
TEST_F(Chiudi, WhatChiudiWroteTheNextStartReadsBack) {
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::TxtRighe] = "30";
    finestra.testi[Controllo::TxtCaratteri] = "Dodici = 12";
    form->DefaultPath = "/dati/cartella=strana/";
    form->CmdChiudi_Click();

    // A new window double, so the values checked below can come only from the file and not from
    // boxes filled earlier.
    FinestraDoppia seconda;
    FormStampa dopo(seconda, spooler, istanza,
                    AmbienteApplicazione{app.percorso.string(), (utente.percorso / "Velmarin").string()});
    ASSERT_TRUE(dopo.Form_Load());
    // The saved folder already ends with a separator and comes back with that one alone, not
    // doubled.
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
    // Falling back to the user's folder is silent: a box appears only when the settings could not
    // be kept at all.
    EXPECT_TRUE(finestra.box.mostrati.empty());
    // The "Velmarin" folder was not made by the test, so closing created it along with the file.
    EXPECT_TRUE(fs::exists(utente.percorso / "Velmarin" / "Velmarin.ini"));

    FinestraDoppia seconda;
    FormStampa dopo(seconda, spooler, istanza, ambiente);
    ASSERT_TRUE(dopo.Form_Load());
    // Reading has to follow the same fallback as writing: with no settings file to be had from the
    // program's folder, the start takes the one in the user's folder.
    EXPECT_EQ(seconda.testi[Controllo::TxtRighe], "19");
}

TEST_F(Chiudi, UnwritableSettingsAreToldAndTheWindowStillCloses) {
    ASSERT_TRUE(form->Form_Load());
    // Made after Form_Load, so the single box counted below can come only from closing.
    fs::create_directory(ini());  // a folder in the file's place cannot be replaced by a file
    form->CmdChiudi_Click();
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_EQ(finestra.box.mostrati[0].titolo, "Avviso");
    // Failing to save must not trap the user in the program: the window is unloaded after the
    // warning all the same.
    EXPECT_TRUE(finestra.scaricata);
}

using Tabella = Form;

const char* const kConferma =
    "Assicurarsi che la stampante sia accesa.\r\nPremere Invio per iniziare, Esc per annullare.";

// The figures follow from the defaults. 29 characters hold 3 groups of 8, so the 224 entries from
// 32 to 255 take 75 lines, the last with 2 groups, and 27 lines a page make 3 pages. The entries
// are 224 x 8 = 1792 bytes; 72 lines end in CR LF and 2 in a form feed, which adds 146 and gives
// 1938.
TEST_F(Tabella, DefaultsSendTheWholeTableAndWriteItsCopy) {
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::ComboStampanti] = "Zeta";
    form->CmdStampa_Click();

    ASSERT_EQ(spooler.lavori.size(), 1u);
    const auto& job = spooler.lavori[0];
    EXPECT_EQ(job.stampante, "Zeta");
    EXPECT_EQ(job.nomeDocumento, "Tabella Braille su Zeta");
    // One write for each line of the table, which is why an index into scritture below is also a
    // line number counted from 0.
    EXPECT_EQ(job.scritture.size(), 75u);
    EXPECT_EQ(job.dati().size(), 1938u);
    EXPECT_EQ(job.scritture[0], std::string("cb  l   cc !l   cd \"l   \r\n"));
    EXPECT_EQ(job.scritture[26].substr(24), "\x0c");
    // The last line has only the two entries left over (74 x 3 = 222 of 224) and ends with neither
    // CR LF nor form feed.
    EXPECT_EQ(job.scritture[74], std::string("bed \xfel  bee \xffl  "));
    EXPECT_TRUE(job.terminato);

    const std::string copia = leggi(lavoro.percorso / "Zeta.txt");
    // 1938 bytes of the stream plus CR LF after each of the two form feeds.
    EXPECT_EQ(copia.size(), 1942u);
    // The copy differs from the stream only by the CR LF after each form feed (no table entry
    // holds the byte 12).
    std::string atteso;
    for (char c : job.dati()) atteso += c == '\x0c' ? std::string("\x0c\r\n") : std::string(1, c);
    EXPECT_EQ(copia, atteso);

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
    // Printing to Zeta selects it only for the job: the printer that was current before is current
    // again afterwards.
    EXPECT_EQ(form->Modulo1().stampanteCorrente(), "Embosser");
}

TEST_F(Tabella, CancelAtTheConfirmationDoesNothingElse) {
    ASSERT_TRUE(form->Form_Load());
    finestra.box.risposte = {false};
    // Text that the checks would refuse with a second box. Finding just one box shows that the
    // confirmation is asked first and that Cancel skips the checks too.
    finestra.testi[Controllo::TxtCaratteri] = "abc";
    form->CmdStampa_Click();
    EXPECT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_TRUE(spooler.chiamate.empty());
    EXPECT_TRUE(fs::is_empty(lavoro.percorso));
}

// The order is characters numeric, lines numeric, at least 8 characters, lines not zero. Cases
// with two faults fix it: "5" with "xyz" complains of the lines not being a number, while "5" with
// "0" complains of the 8 characters. "7.9" is refused, so it is not rounded up to 8.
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
        // Emptied for each case, so that index 0 is this run's confirmation and index 1 its
        // refusal.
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
    // Checked once after the loop: the spooler's record is not cleared between cases, so a call
    // made by any of them would still be there.
    EXPECT_TRUE(spooler.chiamate.empty());
    EXPECT_TRUE(fs::is_empty(lavoro.percorso));
}

// Only zero lines are refused, so -3 passes and gives a table without page breaks. The wording of
// the summary changes for one group ("1 gruppo") but not for one page ("1 pagine").
TEST_F(Tabella, NegativeLinesAreAcceptedAsOnePageAndOneGroupTakesTheSingular) {
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::ComboStampanti] = "Zeta";
    finestra.testi[Controllo::TxtRighe] = "-3";
    finestra.testi[Controllo::TxtCaratteri] = "8";
    form->CmdStampa_Click();
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_NE(finestra.box.mostrati[1].testo.find(" in 1 pagine con 1 gruppo."), std::string::npos)
        << finestra.box.mostrati[1].testo;
    // The 224 entries of 8 bytes and nothing else, 1792 bytes: with these values neither CR LF nor
    // a form feed is added.
    EXPECT_EQ(spooler.lavori[0].dati().size(), 224u * 8);
}

TEST_F(Tabella, ABoxNamingNoPrinterSendsToTheCurrentOneAndTheSummarySaysWhich) {
    ASSERT_TRUE(form->Form_Load());
    // Printer names are compared with case, so "zeta" is not the installed "Zeta". The job goes to
    // the current printer, its document name ends without a printer, and the copy's name still
    // comes from the text in the box.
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

// The job is opened before the copy file. When the file cannot be made, the open job has to be
// cancelled before a line is sent, and the previous printer selected again as after a success.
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
    // Added before Form_Load, so that the box names an installed printer and the job is not
    // diverted to the current one.
    spooler.elenco.push_back("\\\\server\\coda:braille");
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::ComboStampanti] = "\\\\server\\coda:braille";
    form->CmdStampa_Click();
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_TRUE(spooler.lavori[0].terminato);
    // Each backslash and the colon become an underscore, so the two leading backslashes give the
    // two leading underscores. The content is that of an ordinary copy.
    EXPECT_EQ(leggi(lavoro.percorso / "__server_coda_braille.txt").size(), 1942u);
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_EQ(finestra.box.mostrati[1].titolo, "Riepilogo:");
    EXPECT_NE(finestra.box.mostrati[1].testo.find("nel file __server_coda_braille.txt."),
              std::string::npos)
        << finestra.box.mostrati[1].testo;
}

TEST_F(Tabella, AnExistingCopyIsReplacedAndASpoolerFailureGivesNoSummary) {
    ASSERT_TRUE(form->Form_Load());
    finestra.testi[Controllo::ComboStampanti] = "Zeta";
    // Longer than the new copy, so the size of 1942 below shows that the old file was emptied
    // first and not just overwritten from its start.
    scrivi(lavoro.percorso / "Zeta.txt", std::string(5000, 'x'));
    // The spooler fails part of the way through, yet the copy is still written to its end. Only
    // the job is cancelled, and the second box is not the summary.
    spooler.scritturaCheFallisce = 10;
    form->CmdStampa_Click();
    EXPECT_EQ(leggi(lavoro.percorso / "Zeta.txt").size(), 1942u);
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);
    EXPECT_NE(finestra.box.mostrati[1].titolo, "Riepilogo:");
    EXPECT_TRUE(spooler.lavori[0].annullato);
}

using CaricaFile = Form;

// Refused with a single box: neither the confirmation nor the chooser comes up. "0.9" is refused
// as well, since the fraction is dropped and leaves 0 copies.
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
    // One more than the greatest number accepted, which the message names.
    finestra.testi[Controllo::txtCopie] = "32768";
    form->cmdCaricaFile_Click();
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_NE(finestra.box.mostrati[0].testo.find("32767"), std::string::npos);
    // Requests are not cleared between cases, so this covers the whole loop as well as the last
    // call.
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
    // The filter is a list of strings each ended by a NUL, with one more NUL closing the list. The
    // length is given because a plain literal would stop at the first NUL: 19 + 1 + 3 + 2 = 25.
    EXPECT_EQ(r.lpstrFilter, std::string("Tutti i Files (*.*)\0*.*\0\0", 25));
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

TEST_F(CaricaFile, SendsEachCopyAsAJobRemembersTheFolderAndRestoresTheProgramFolder) {
    ASSERT_TRUE(form->Form_Load());
    fs::create_directory(lavoro.percorso / "doc");
    const auto file = lavoro.percorso / "doc" / "testo.txt";
    // Four lines that show how text is prepared: trailing spaces go ("A  " becomes "A"), a line
    // left with nothing is sent as a single space, and the last one gets the CR LF it lacks. A
    // form feed then closes the copy.
    scrivi(file, "A  \r\n  \r\n\r\nB");
    finestra.testi[Controllo::ComboStampanti] = "Zeta";
    // Spaces around the number are ignored and the fraction is dropped, not rounded: " 2.7 " makes
    // 2 copies.
    finestra.testi[Controllo::txtCopie] = " 2.7 ";
    finestra.selettore.scelte = {file.string()};
    form->cmdCaricaFile_Click();

    ASSERT_EQ(spooler.lavori.size(), 2u);
    for (const auto& job : spooler.lavori) {
        EXPECT_EQ(job.dati(), "A\r\n \r\n \r\nB\r\n\x0c");
        EXPECT_TRUE(job.terminato);
    }
    EXPECT_EQ(form->CopiaCorrente, 2);
    // The folder of the chosen file, with its separator, is what the next chooser opens in and
    // what closing saves.
    EXPECT_EQ(form->DefaultPath, (lavoro.percorso / "doc").string() + "/");
    // The working folder was current before the command, so the program's folder has been made
    // current by it.
    EXPECT_EQ(fs::current_path(), app.percorso);
    ASSERT_EQ(finestra.box.mostrati.size(), 2u);  // the confirmation and one summary
    EXPECT_EQ(finestra.box.mostrati[1].titolo, "Riepilogo:");
    EXPECT_EQ(finestra.box.mostrati[1].testo, "Caricato il file " + file.string() +
                                                  "\r\ne inviato alla stampante Zeta.\r\n"
                                                  "Stampate 2 copie.");
}

}  // namespace
