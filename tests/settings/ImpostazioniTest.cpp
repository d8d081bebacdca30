// The settings file: the reader's habits, the round trip, a writer that survives being killed, and
// where the file lives when the program's folder is read-only.
#include "Impostazioni.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace velmarin;

namespace {

// A fresh folder, removed with everything in it at the end.
class CartellaProva {
public:
    CartellaProva() {
        std::random_device caso;
        percorso_ = fs::temp_directory_path() /
                    ("velmarin-impostazioni-" + std::to_string(caso()) + std::to_string(caso()));
        fs::create_directories(percorso_);
    }
    ~CartellaProva() {
        std::error_code ec;
        // Folders made read-only by a test must become writable again to be removed.
        for (auto it = fs::recursive_directory_iterator(percorso_, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(percorso_, ec);
    }
    // The folder's path as the program holds paths: UTF-8, with a final separator.
    std::string cartella() const { return testo(percorso_) + sep(); }
    std::string operator/(const std::string& nome) const { return testo(percorso_ / nome); }
    const fs::path& percorso() const { return percorso_; }

    static std::string sep() { return std::string(1, static_cast<char>(fs::path::preferred_separator)); }
    static std::string testo(const fs::path& p) {
        const std::u8string u = p.u8string();
        return std::string(u.begin(), u.end());
    }

private:
    fs::path percorso_;
};

std::string leggiByte(const std::string& percorso) {
    std::ifstream in(fs::path(std::u8string(percorso.begin(), percorso.end())), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void scriviByte(const std::string& percorso, const std::string& byte) {
    std::ofstream out(fs::path(std::u8string(percorso.begin(), percorso.end())), std::ios::binary);
    out << byte;
}

std::vector<std::string> nomiIn(const fs::path& cartella) {
    std::vector<std::string> nomi;
    for (const auto& voce : fs::directory_iterator(cartella)) nomi.push_back(voce.path().filename().string());
    return nomi;
}

// What start-up hands to the reader: DefaultPath still empty, the boxes' default texts.
const ValoriImpostazioni kAvvio{"", "27", "29"};

struct CasoLettura {
    const char* nome;
    std::string contenuto;
    ValoriImpostazioni atteso;
    RegolaRighe regola = RegolaRighe::SoloCr;
};

std::ostream& operator<<(std::ostream& os, const CasoLettura& c) { return os << c.nome; }

class Lettura : public ::testing::TestWithParam<CasoLettura> {};

TEST_P(Lettura, AppliesTheLinesOfTheFile) {
    ValoriImpostazioni valori = kAvvio;
    LeggiContenuto(GetParam().contenuto, valori, '/', GetParam().regola);
    EXPECT_EQ(valori.DefaultPath, GetParam().atteso.DefaultPath);
    EXPECT_EQ(valori.Righe, GetParam().atteso.Righe);
    EXPECT_EQ(valori.Caratteri, GetParam().atteso.Caratteri);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lettura,
    ::testing::Values(
        CasoLettura{"WrittenByTheProgram", "DefaultPath=/home/u/doc/\r\nRighe=30\r\nCaratteri=32\r\n",
                    {"/home/u/doc/", "30", "32"}},
        CasoLettura{"LastLineWithoutEnd", "Righe=30\r\nCaratteri=32", {"/", "30", "32"}},
        CasoLettura{"EmptyFile", "", {"/", "27", "29"}},
        CasoLettura{"NoDefaultPath", "Righe=30\r\n", {"/", "30", "29"}},
        CasoLettura{"EmptyDefaultPath", "DefaultPath=\r\n", {"/", "27", "29"}},
        CasoLettura{"DefaultPathOfBlanksOnly", "DefaultPath=   \r\n", {"/", "27", "29"}},
        CasoLettura{"SeparatorAdded", "DefaultPath=/home/u\r\n", {"/home/u/", "27", "29"}},
        CasoLettura{"BlanksAroundKeyAndValue", "  Righe  =  30  \r\n", {"/", "30", "29"}},
        CasoLettura{"InnerBlankStays", "Caratteri= 3 0 \r\n", {"/", "27", "3 0"}},
        CasoLettura{"OnlyTheSpaceIsTrimmed", "Righe=\t30 \r\n", {"/", "\t30", "29"}},
        CasoLettura{"CaseMatters", "righe=30\r\nCARATTERI=40\r\ndefaultpath=/x/\r\n",
                    {"/", "27", "29"}},
        CasoLettura{"TheFirstEqualsSignSeparates", "DefaultPath=/a=b/c/\r\n", {"/a=b/c/", "27", "29"}},
        CasoLettura{"ALineWithoutEqualsSignIsIgnored", "Righe 30\r\nCaratteri\r\n", {"/", "27", "29"}},
        CasoLettura{"OtherLinesAreIgnored", "[Velmarin]\r\nCopie=3\r\n\r\n", {"/", "27", "29"}},
        CasoLettura{"AnEmptyValueIsNotTheDefault", "Righe=\r\nCaratteri=\r\n", {"/", "", ""}},
        CasoLettura{"TheKeyAnywhereInTheLine", "MieRighe=5\r\nx=DefaultPath\r\n",
                    {"DefaultPath/", "5", "29"}},
        CasoLettura{"OneLineSetsSeveralValues", "DefaultPath=/Righe/Caratteri/\r\n",
                    {"/Righe/Caratteri/", "/Righe/Caratteri/", "/Righe/Caratteri/"}},
        CasoLettura{"LaterLinesWin",
                    "DefaultPath=/Righe/Caratteri/\r\nRighe=30\r\nCaratteri=32\r\n",
                    {"/Righe/Caratteri/", "30", "32"}},
        CasoLettura{"TheLastOneWins", "Righe=30\r\nRighe=31\r\nDefaultPath=/a/\r\nDefaultPath=/b/\r\n",
                    {"/b/", "31", "29"}},
        CasoLettura{"ALoneCrEndsTheLine", "Righe=30\rCaratteri=40", {"/", "30", "40"}},
        CasoLettura{"ALoneLfDoesNotEndTheLine", "Righe=30\nCaratteri=40\r\n",
                    {"/", "30\nCaratteri=40", "30\nCaratteri=40"}},
        CasoLettura{"CrLfCountsOnce", "Righe=30\r\n\r\nCaratteri=40\r\r\n", {"/", "30", "40"}},
        CasoLettura{"ALoneLfEndsTheLineWhereTheRuleSaysSo", "Righe=30\nCaratteri=40\n",
                    {"/", "30", "40"}, RegolaRighe::AncheLf},
        CasoLettura{"LfCrAreTwoLineEnds", "DefaultPath=/a/\n\rRighe=30\r\n\nCaratteri=40",
                    {"/a/", "30", "40"}, RegolaRighe::AncheLf}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(Impostazioni, TheSeparatorIsTheCallers) {
    ValoriImpostazioni valori = kAvvio;
    LeggiContenuto("DefaultPath=C:\\Documenti\r\n", valori, '\\');
    EXPECT_EQ(valori.DefaultPath, "C:\\Documenti\\");
    valori = kAvvio;
    LeggiContenuto("", valori, '\\');
    EXPECT_EQ(valori.DefaultPath, "\\");
}

TEST(Impostazioni, WritesTheThreeLinesWithCrLf) {
    EXPECT_EQ(ScriviContenuto({"/home/u/", " 30", ""}),
              "DefaultPath=/home/u/\r\nRighe= 30\r\nCaratteri=\r\n");
}

TEST(Impostazioni, TheCodePageIsTheLineWhoseWholeKeyNamesItAndStaysWhenWritten) {
    struct Caso {
        std::string contenuto, codePage;
    } casi[] = {
        {"CodePage=850\r\n", "850"},
        {"  CodePage =  cp850 \r\nRighe=30\r\n", "cp850"},
        {"CodePage=850\r\nCodePage=437\r\n", "437"},
        {"codepage=850\r\n", ""},
        {"MiaCodePage=850\r\n", ""},
        {"DefaultPath=/CodePage=850/\r\n", ""},
        {"CodePage 850\r\n", ""},
    };
    for (const Caso& c : casi) {
        ValoriImpostazioni valori = kAvvio;
        LeggiContenuto(c.contenuto, valori, '/');
        EXPECT_EQ(valori.CodePage, c.codePage) << c.contenuto;
    }
    // Kept as read, after the three lines; a file that names none stays three lines.
    const ValoriImpostazioni conPagina{"/u/", "27", "29", "cp850"};
    EXPECT_EQ(ScriviContenuto(conPagina),
              "DefaultPath=/u/\r\nRighe=27\r\nCaratteri=29\r\nCodePage=cp850\r\n");
    ValoriImpostazioni riletto = kAvvio;
    LeggiContenuto(ScriviContenuto(conPagina), riletto, '/');
    EXPECT_EQ(riletto.CodePage, "cp850");
}

TEST(Impostazioni, AWrittenFileReadsBackTheSame) {
    CartellaProva dir;
    const std::string file = dir / "Velmarin.ini";
    struct Caso {
        ValoriImpostazioni scritto, riletto;
    };
    const Caso casi[] = {
        {{"/home/u/doc/", "27", "29"}, {"/home/u/doc/", "27", "29"}},
        {{"/home/u/perché/", "abc", "-5"}, {"/home/u/perché/", "abc", "-5"}},
        {{"/a=b/", "", ""}, {"/a=b/", "", ""}},
        // Blanks at the ends go, and the folder gains its separator.
        {{"  /senza/fine  ", " 30 ", " 3 1"}, {"/senza/fine/", "30", "3 1"}},
    };
    for (const Caso& caso : casi) {
        ASSERT_TRUE(SalvaImpostazioni(file, caso.scritto).ok);
        EXPECT_EQ(leggiByte(file), ScriviContenuto(caso.scritto));
        ValoriImpostazioni letti{"x", "y", "z"};
        const EsitoImpostazioni esito = LeggiImpostazioni(file, letti, '/');
        ASSERT_TRUE(esito.ok) << esito.errore;
        EXPECT_EQ(letti.DefaultPath, caso.riletto.DefaultPath);
        EXPECT_EQ(letti.Righe, caso.riletto.Righe);
        EXPECT_EQ(letti.Caratteri, caso.riletto.Caratteri);
    }
    EXPECT_EQ(nomiIn(dir.percorso()), std::vector<std::string>{"Velmarin.ini"});
}

TEST(Impostazioni, TheBrailleValuesAreWrittenFirstWhenSetAndReadBackByTheirWholeKeys) {
    ValoriImpostazioni scritto{"/home/u/", "27", "29"};
    EXPECT_EQ(ScriviContenuto(scritto), "DefaultPath=/home/u/\r\nRighe=27\r\nCaratteri=29\r\n")
        << "no translation: the file as it always was";
    scritto.TabellaBraille = "language:it type:literary dots:6 region:it";
    scritto.FileTabellaBraille = "/usr/share/liblouis/tables/it.tbl";
    // A folder of one's own named like a key of the first three.
    scritto.CodiceBraille = "/home/u/Righe/Caratteri/mio.dis";
    const std::string byte = ScriviContenuto(scritto);
    EXPECT_EQ(byte,
              "TabellaBraille=language:it type:literary dots:6 region:it\r\n"
              "FileTabellaBraille=/usr/share/liblouis/tables/it.tbl\r\n"
              "CodiceBraille=/home/u/Righe/Caratteri/mio.dis\r\n"
              "DefaultPath=/home/u/\r\nRighe=27\r\nCaratteri=29\r\n");
    ValoriImpostazioni letti = kAvvio;
    LeggiContenuto(byte, letti, '/');
    EXPECT_EQ(letti.TabellaBraille, scritto.TabellaBraille);
    EXPECT_EQ(letti.FileTabellaBraille, scritto.FileTabellaBraille);
    EXPECT_EQ(letti.CodiceBraille, scritto.CodiceBraille);
    EXPECT_EQ(letti.Righe, "27");
    EXPECT_EQ(letti.Caratteri, "29");

    // The whole key, blanks around it allowed, case and all; "FileTabellaBraille" is not
    // "TabellaBraille".
    ValoriImpostazioni altri = kAvvio;
    LeggiContenuto("  CodiceBraille  = de-de.dis \r\nXTabellaBraille=a\r\ncodicebraille=b\r\n"
                   "FileTabellaBraille=/t/x.ctb\r\n",
                   altri, '/');
    EXPECT_EQ(altri.CodiceBraille, "de-de.dis");
    EXPECT_EQ(altri.TabellaBraille, "");
    EXPECT_EQ(altri.FileTabellaBraille, "/t/x.ctb");
}

TEST(Impostazioni, AnUnreadableFile) {
    CartellaProva dir;
    // A folder under the file's name cannot be read as a file, not even by root.
    const std::string file = dir / "Velmarin.ini";
    fs::create_directory(dir.percorso() / "Velmarin.ini");
    ValoriImpostazioni valori{"/prima/", "11", "12"};
    const EsitoImpostazioni esito = LeggiImpostazioni(file, valori, '/');
    EXPECT_FALSE(esito.ok);
    EXPECT_NE(esito.errore.find(file), std::string::npos) << esito.errore;
    EXPECT_NE(esito.errore.find("impostazioni predefinite"), std::string::npos) << esito.errore;
    EXPECT_EQ(valori.DefaultPath, "/prima/");
    EXPECT_EQ(valori.Righe, "11");
    EXPECT_EQ(valori.Caratteri, "12");
}

#ifndef _WIN32
TEST(Impostazioni, APipeIsNotOpenedForReading) {
    CartellaProva dir;
    const std::string file = dir / "Velmarin.ini";
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    ValoriImpostazioni valori = kAvvio;
    // With no writer, opening it for reading in the ordinary way would wait for ever.
    const EsitoImpostazioni esito = LeggiImpostazioni(file, valori, '/');
    EXPECT_FALSE(esito.ok);
    EXPECT_NE(esito.errore.find(kMotivoNonOrdinario), std::string::npos) << esito.errore;
}
#endif

TEST(Impostazioni, AnUnwritableFile) {
    CartellaProva dir;
    const ValoriImpostazioni valori{"/a/", "27", "29"};

    // A folder in the file's place cannot be replaced by a file.
    fs::create_directory(dir.percorso() / "Velmarin.ini");
    const std::string alPostoDiUnaCartella = dir / "Velmarin.ini";
    EsitoImpostazioni esito = SalvaImpostazioni(alPostoDiUnaCartella, valori);
    EXPECT_FALSE(esito.ok);
    EXPECT_NE(esito.errore.find(alPostoDiUnaCartella), std::string::npos) << esito.errore;
    EXPECT_NE(esito.errore.find("non sono state salvate"), std::string::npos) << esito.errore;
    EXPECT_TRUE(fs::is_directory(dir.percorso() / "Velmarin.ini"));
    EXPECT_EQ(nomiIn(dir.percorso()), std::vector<std::string>{"Velmarin.ini"})
        << "the temporary file must not be left behind";

    // No folder can be made under a regular file.
    scriviByte(dir / "file", "x");
    const std::string sottoUnFile = dir / "file" + CartellaProva::sep() + "sotto" +
                                    CartellaProva::sep() + "Velmarin.ini";
    esito = SalvaImpostazioni(sottoUnFile, valori);
    EXPECT_FALSE(esito.ok);
    EXPECT_NE(esito.errore.find(sottoUnFile), std::string::npos) << esito.errore;
    EXPECT_NE(esito.errore.find("non sono state salvate"), std::string::npos) << esito.errore;
}

TEST(Impostazioni, TheUsersFileIsReadWhenThereAndWrittenBesideTheProgramWhenItCanBe) {
    CartellaProva dir;
    fs::create_directory(dir.percorso() / "app");
    const std::string scrivibile = dir / "app" + CartellaProva::sep();
    // A "folder" that is a regular file takes no new file, for root too.
    scriviByte(dir / "bloccata", "x");
    const std::string bloccata = dir / "bloccata" + CartellaProva::sep();
    const std::string utente = dir / "config" + CartellaProva::sep() + "Velmarin";
    const std::string proprio = utente + CartellaProva::sep() + "Velmarin.ini";
    auto percorsi = [&](const std::string& appDir) {
        const PercorsiImpostazioni p = PercorsoImpostazioni(appDir, utente);
        // The user's folder is the same with or without its final separator.
        const PercorsiImpostazioni conSeparatore =
            PercorsoImpostazioni(appDir, utente + CartellaProva::sep());
        EXPECT_EQ(p.lettura, conSeparatore.lettura);
        EXPECT_EQ(p.scrittura, conSeparatore.scrittura);
        return std::pair{p.lettura, p.scrittura};
    };

    // No file of the user's: read beside the program, written there when it can be.
    EXPECT_EQ(percorsi(scrivibile), std::pair(scrivibile + "Velmarin.ini", scrivibile + "Velmarin.ini"));
    EXPECT_EQ(percorsi(bloccata), std::pair(bloccata + "Velmarin.ini", proprio));
    EXPECT_TRUE(nomiIn(dir.percorso() / "app").empty()) << "the writability probe must leave nothing";

    // Once the user has a file of their own, it is read and written, wherever the program is.
    ASSERT_TRUE(SalvaImpostazioni(proprio, {"/doc/", "30", "31"}).ok);
    EXPECT_EQ(percorsi(scrivibile), std::pair(proprio, proprio));
    EXPECT_EQ(percorsi(bloccata), std::pair(proprio, proprio));
    ValoriImpostazioni letti = kAvvio;
    ASSERT_TRUE(LeggiImpostazioni(proprio, letti, '/').ok);
    EXPECT_EQ(letti.Righe, "30");
}

TEST(Impostazioni, TheWriteProbeDoesNotTouchAnothersSave) {
    CartellaProva dir;
    // Another user of the same folder is saving: their temporary file must survive the probe.
    scriviByte(dir / "Velmarin.ini.tmp", "DefaultPath=/altro/\r\n");
    EXPECT_EQ(PercorsoImpostazioni(dir.cartella(), dir / "utente").scrittura,
              dir.cartella() + "Velmarin.ini");
    EXPECT_EQ(leggiByte(dir / "Velmarin.ini.tmp"), "DefaultPath=/altro/\r\n");
    EXPECT_EQ(nomiIn(dir.percorso()), std::vector<std::string>{"Velmarin.ini.tmp"});
}

TEST(Impostazioni, AnEnormousFileIsNotTheSettings) {
    CartellaProva dir;
    const std::string file = dir / "Velmarin.ini";
    // Sparse: 4 GiB that cost no disk, and that reading whole would exhaust the memory.
    scriviByte(file, "Righe=30\r\n");
    fs::resize_file(fs::path(std::u8string(file.begin(), file.end())), std::uintmax_t{4} << 30);
    ValoriImpostazioni valori = kAvvio;
    const EsitoImpostazioni esito = LeggiImpostazioni(file, valori, '/');
    EXPECT_FALSE(esito.ok);
    EXPECT_NE(esito.errore.find("16 MiB"), std::string::npos) << esito.errore;
    EXPECT_NE(esito.errore.find("impostazioni predefinite"), std::string::npos) << esito.errore;
    EXPECT_EQ(valori.Righe, "27");

    // Nor is one written that the next start would refuse.
    const EsitoImpostazioni scritto =
        SalvaImpostazioni(dir / "altro.ini", {"/", std::string(std::size_t{17} << 20, '1'), ""});
    EXPECT_FALSE(scritto.ok);
    EXPECT_NE(scritto.errore.find("16 MiB"), std::string::npos) << scritto.errore;
}

#ifndef _WIN32

TEST(Impostazioni, AFolderReadOnlyForAnOrdinaryUser) {
    CartellaProva dir;
    fs::permissions(dir.percorso(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(dir.percorso() / "app");
    fs::create_directory(dir.percorso() / "home");
    fs::permissions(dir.percorso() / "home", fs::perms::all);
    const std::string appDir = dir / "app" + "/";
    const std::string utente = dir / "home" + "/.config/Velmarin";
    // As an installed copy: the folder belongs to someone else, or the user may not write it.
    fs::permissions(dir.percorso() / "app", fs::perms::owner_read | fs::perms::owner_exec |
                                                fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);

    const pid_t figlio = fork();
    ASSERT_NE(figlio, -1);
    if (figlio == 0) {
        // Root writes everywhere: drop to nobody, whose rights permission bits do limit.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        if (access(dir.cartella().c_str(), X_OK) != 0) _exit(11);
        const PercorsiImpostazioni percorsi = PercorsoImpostazioni(appDir, utente);
        const std::string percorso = percorsi.scrittura;
        if (percorsi.lettura != appDir + "Velmarin.ini" || percorso != utente + "/Velmarin.ini")
            _exit(1);
        if (!SalvaImpostazioni(percorso, {"/doc/", "30", "31"}).ok) _exit(2);
        ValoriImpostazioni letti = kAvvio;
        if (!LeggiImpostazioni(percorso, letti, '/').ok || letti.Righe != "30") _exit(3);
        _exit(0);
    }
    int stato = 0;
    ASSERT_EQ(waitpid(figlio, &stato, 0), figlio);
    ASSERT_TRUE(WIFEXITED(stato));
    if (WEXITSTATUS(stato) == 10 || WEXITSTATUS(stato) == 11)
        GTEST_SKIP() << "cannot act as an unprivileged user on " << dir.cartella();
    EXPECT_EQ(WEXITSTATUS(stato), 0) << "1: wrong path, 2: save failed, 3: read back failed";
    EXPECT_TRUE(fs::is_regular_file(utente + "/Velmarin.ini"));
    EXPECT_TRUE(nomiIn(dir.percorso() / "app").empty());
}

// Killed at any moment, the writer leaves on disk the old file or the new one, whole.
TEST(Impostazioni, AnInterruptedSaveDoesNotLoseTheFile) {
    CartellaProva dir;
    const std::string file = dir / "Velmarin.ini";
    const ValoriImpostazioni a{"/" + std::string(300000, 'a') + "/", "30", "31"};
    const ValoriImpostazioni b{"/" + std::string(200000, 'b') + "/", "27", ""};
    const std::string byteA = ScriviContenuto(a);
    const std::string byteB = ScriviContenuto(b);
    ASSERT_TRUE(SalvaImpostazioni(file, a).ok);

    std::mt19937 caso(std::random_device{}());
    std::uniform_int_distribution<int> attesa(0, 3000);
    int interrotti = 0;
    for (int giro = 0; giro < 200; ++giro) {
        const pid_t figlio = fork();
        ASSERT_NE(figlio, -1);
        if (figlio == 0) {
            for (;;) {
                SalvaImpostazioni(file, b);
                SalvaImpostazioni(file, a);
            }
        }
        usleep(static_cast<useconds_t>(attesa(caso)));
        kill(figlio, SIGKILL);
        int stato = 0;
        ASSERT_EQ(waitpid(figlio, &stato, 0), figlio);
        if (nomiIn(dir.percorso()).size() > 1) ++interrotti;

        const std::string suDisco = leggiByte(file);
        ASSERT_TRUE(suDisco == byteA || suDisco == byteB)
            << "after kill " << giro << " the file holds " << suDisco.size() << " bytes";
        ValoriImpostazioni letti = kAvvio;
        ASSERT_TRUE(LeggiImpostazioni(file, letti, '/').ok);
        EXPECT_TRUE(letti.Righe == "30" || letti.Righe == "27");
    }
    EXPECT_GT(interrotti, 0) << "no kill landed in the middle of a save";

    // The next save takes the place of a temporary file left by a killed one.
    ASSERT_TRUE(SalvaImpostazioni(file, b).ok);
    EXPECT_EQ(leggiByte(file), byteB);
    EXPECT_EQ(nomiIn(dir.percorso()), std::vector<std::string>{"Velmarin.ini"});
}

TEST(Impostazioni, TheReplacementKeepsPermissionsAndLinks) {
    CartellaProva dir;
    const std::string vero = dir / "vero.ini";
    const std::string file = dir / "Velmarin.ini";
    scriviByte(vero, "Righe=1\r\n");
    fs::permissions(vero, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(vero, file);

    ASSERT_TRUE(SalvaImpostazioni(file, {"/d/", "30", "31"}).ok);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(leggiByte(vero), ScriviContenuto({"/d/", "30", "31"}));
    EXPECT_EQ(fs::status(vero).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A system whose locale is not UTF-8 gets the file in its own 8-bit encoding.
TEST(Impostazioni, TheLocalesEncoding) {
    CartellaProva dir;
    const std::string comando = "localedef -i it_IT -f ISO-8859-1 '" + (dir / "it_IT.ISO-8859-1") +
                                "' >/dev/null 2>&1";
    if (std::system(comando.c_str()) != 0) GTEST_SKIP() << "localedef cannot build it_IT.ISO-8859-1";
    setenv("LOCPATH", dir.percorso().c_str(), 1);
    const bool impostato = std::setlocale(LC_ALL, "it_IT.ISO-8859-1") != nullptr;
    std::string scritto;
    ValoriImpostazioni letti = kAvvio;
    if (impostato) {
        scritto = ScriviContenuto({"/perché/", "27", "29"});
        LeggiContenuto("DefaultPath=/citt\xE0\r\n", letti, '/');
    }
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    if (!impostato) GTEST_SKIP() << "the locale it_IT.ISO-8859-1 cannot be set";
    EXPECT_EQ(scritto, "DefaultPath=/perch\xE9/\r\nRighe=27\r\nCaratteri=29\r\n");
    EXPECT_EQ(letti.DefaultPath, "/città/");
}

#endif

}  // namespace

namespace {

// UTF-16 of an ASCII or Latin-1 text, little or big end first, after its byte order mark.
std::string utf16(const std::string& latino1, bool little) {
    std::string s = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : latino1) {
        const char alto = 0, basso = c;
        s += little ? std::string{basso, alto} : std::string{alto, basso};
    }
    return s;
}

// What Notepad writes: UTF-8 with or without its mark, UTF-16 with it. The mark never hides the
// first key, and the accented folder comes back as itself.
TEST(Impostazioni, WhatNotepadWritesIsRead) {
    const std::string righe = "CodePage=850\r\nDefaultPath=/citt\xE0/\r\nRighe=30\r\n";
    const std::string utf8 = "CodePage=850\r\nDefaultPath=/citt\xC3\xA0/\r\nRighe=30\r\n";
    const std::pair<const char*, std::string> casi[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-16 LE", utf16(righe, true)},
        {"UTF-16 BE", utf16(righe, false)},
    };
    for (const auto& [nome, byte] : casi) {
        SCOPED_TRACE(nome);
        CartellaProva dir;
        const std::string file = dir / "Velmarin.ini";
        scriviByte(file, byte);
        ValoriImpostazioni valori = kAvvio;
        ASSERT_TRUE(LeggiImpostazioni(file, valori, '/').ok);
        EXPECT_EQ(valori.CodePage, "850");
        EXPECT_EQ(valori.Righe, "30");
        EXPECT_EQ(valori.DefaultPath, "/citt\xC3\xA0/");
    }
}

// Bytes that no settings file holds are not taken for one, silently, with the defaults: they are
// told, and kept before anything replaces them; a folder or a pipe is told and not kept.
TEST(Impostazioni, WhatIsNotASettingsFileIsToldAndKeptOnlyWhenItIsAFile) {
    const std::pair<const char*, std::string> casi[] = {
        {"binary junk", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\xFF\xFE\x03", 14)},
        {"UTF-16 without its mark", std::string("R\0i\0g\0h\0e\0=\0003\0000\0", 16)},
        {"control codes and no key", "\x1B\x02\x80\xC3\x28\x90\x05\x81\x7F"},
    };
    for (const auto& [nome, byte] : casi) {
        SCOPED_TRACE(nome);
        CartellaProva dir;
        const std::string file = dir / "Velmarin.ini";
        scriviByte(file, byte);
        ValoriImpostazioni valori = kAvvio;
        const EsitoImpostazioni esito = LeggiImpostazioni(file, valori, '/');
        EXPECT_FALSE(esito.ok);
        EXPECT_TRUE(esito.daConservare);
        EXPECT_NE(esito.errore.find("il contenuto non è quello di un file di impostazioni"),
                  std::string::npos)
            << esito.errore;
        EXPECT_EQ(valori.Righe, "27");
    }
    CartellaProva dir;
    fs::create_directory(dir / "Velmarin.ini");
    ValoriImpostazioni valori = kAvvio;
    const EsitoImpostazioni cartella = LeggiImpostazioni(dir / "Velmarin.ini", valori, '/');
    EXPECT_FALSE(cartella.ok);
    EXPECT_FALSE(cartella.daConservare);
}

}  // namespace
