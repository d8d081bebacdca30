// The file edge on the platform it runs on (Linux, and Windows under Wine): a regular file reads
// whole; a folder, a missing name, a pipe or a device is refused before any read, without waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "FilePiattaforma.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmarin {
namespace {

namespace fs = std::filesystem;

struct Cartella {
    fs::path p = fs::temp_directory_path() / ("velmarin-file-" + std::to_string(std::random_device{}()));
    Cartella() { fs::create_directories(p); }
    ~Cartella() {
        std::error_code ec;
        fs::remove_all(p, ec);
    }
    std::string operator/(const char* nome) const {
        const std::u8string u = (p / nome).u8string();
        return std::string(u.begin(), u.end());
    }
};

std::string leggiTutto(FileLettura& f) {
    std::string letto;
    char blocco[3];
    for (std::ptrdiff_t n; (n = f.leggi(blocco, sizeof blocco)) > 0;) letto.append(blocco, n);
    return letto;
}

TEST(FileLettura, ARegularFileOpensWithItsLengthAndReadsWhole) {
    Cartella c;
    const std::string dati("A\0\r\n\xff" "fine", 9);
    std::ofstream(c.p / "è.txt", std::ios::binary) << dati;
    FileLettura f;
    ASSERT_EQ(f.apri(c / "è.txt"), "");
    EXPECT_TRUE(f.aperto());
    EXPECT_EQ(f.dimensione(), dati.size());
    EXPECT_EQ(leggiTutto(f), dati);
    EXPECT_EQ(f.leggi(nullptr, 0), 0);
}

TEST(FileLettura, WhatIsNotARegularFileIsRefusedBeforeAnyRead) {
    Cartella c;
    fs::create_directory(c.p / "cartella");
    struct Caso {
        std::string percorso, motivo;
    } casi[] = {
        {c / "manca.txt", "percorso inesistente"},
        {c / "cartella", kMotivoCartella},
#ifdef _WIN32
        {"NUL", kMotivoNonOrdinario},
        {"\\\\.\\pipe\\velmarin-prova-" + std::to_string(GetCurrentProcessId()), kMotivoNonOrdinario},
#else
        {"/dev/zero", kMotivoNonOrdinario},
        {c / "fifo", kMotivoNonOrdinario},
#endif
    };
#ifdef _WIN32
    // A pipe with a server waiting: the open itself succeeds, the refusal comes from its type.
    HANDLE pipa = CreateNamedPipeA(casi[3].percorso.c_str(), PIPE_ACCESS_OUTBOUND,
                                   PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipa, INVALID_HANDLE_VALUE);
#else
    ASSERT_EQ(mkfifo(casi[3].percorso.c_str(), 0600), 0);  // no writer: an ordinary open would wait
#endif
    for (const auto& k : casi) {
        FileLettura f;
        EXPECT_EQ(f.apri(k.percorso), k.motivo) << k.percorso;
        EXPECT_FALSE(f.aperto()) << k.percorso;
        EXPECT_EQ(f.motivo(), k.motivo) << k.percorso;
        char b;
        EXPECT_EQ(f.leggi(&b, 1), -1) << k.percorso;
    }
#ifdef _WIN32
    CloseHandle(pipa);
#endif
}

// A file sent is the file as it was when opened: what a writer appends meanwhile is not read, and
// a file cut shorter meanwhile fails instead of ending early.
TEST(FileLettura, UpToItsLengthWhenOpenedAndACutIsAFailure) {
    Cartella c;
    const std::string file = c / "cambia.txt";
    const fs::path p(std::u8string(file.begin(), file.end()));
    std::ofstream(p, std::ios::binary) << std::string(1000, 'a');
    FileLettura cresce;
    ASSERT_EQ(cresce.apri(file), "");
    cresce.soloDimensioneIniziale();
    std::ofstream(p, std::ios::binary | std::ios::app) << std::string(500, 'b');
    EXPECT_EQ(leggiTutto(cresce), std::string(1000, 'a'));

    FileLettura accorciato;
    ASSERT_EQ(accorciato.apri(file), "");
    accorciato.soloDimensioneIniziale();
    char blocco[100];
    ASSERT_EQ(accorciato.leggi(blocco, sizeof blocco), 100);
    fs::resize_file(p, 300);
    std::ptrdiff_t n = 0;
    std::size_t letti = 100;
    while ((n = accorciato.leggi(blocco, sizeof blocco)) > 0) letti += static_cast<std::size_t>(n);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(letti, 300u);
    EXPECT_EQ(accorciato.motivo(), kMotivoAccorciato);
}

std::string contenuto(const std::string& percorso) {
    std::ifstream in(fs::path(std::u8string(percorso.begin(), percorso.end())), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> nomi(const fs::path& cartella) {
    std::vector<std::string> n;
    for (const auto& voce : fs::directory_iterator(cartella)) n.push_back(voce.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
}

// Two writers of one file at once each write a temporary file of their own: the file is always
// one of them whole, and each one's report is true of its own work.
TEST(FileSostitutivo, TwoWritersAtOnceEachLeaveAWholeFileOfTheirOwn) {
    Cartella c;
    const std::string file = c / "stesso.brf";
    const std::string a(200000, 'a'), b(100000, 'b');
    FileSostitutivo primo, secondo;
    ASSERT_EQ(primo.apri(file), "");
    ASSERT_EQ(secondo.apri(file), "");
    ASSERT_TRUE(primo.scrivi(a.substr(0, 1000)));
    ASSERT_TRUE(secondo.scrivi(b));
    ASSERT_EQ(secondo.conferma(), "");
    EXPECT_TRUE(contenuto(file) == b);
    ASSERT_TRUE(primo.scrivi(a.substr(1000)));
    ASSERT_EQ(primo.conferma(), "");
    EXPECT_TRUE(contenuto(file) == a);
    EXPECT_EQ(nomi(c.p), std::vector<std::string>{"stesso.brf"});
}

// Until it is confirmed nothing changes; a writer given up leaves the old file and nothing else,
// and a read-only file is not replaced.
TEST(FileSostitutivo, TheOldFileStaysUntilTheNewOneIsWholeAndAReadOnlyOneStays) {
    Cartella c;
    const std::string file = c / "copia.txt";
    std::ofstream(fs::path(std::u8string(file.begin(), file.end())), std::ios::binary) << "vecchio";
    {
        FileSostitutivo nuovo;
        ASSERT_EQ(nuovo.apri(file), "");
        ASSERT_TRUE(nuovo.scrivi("nuovo"));
        EXPECT_EQ(contenuto(file), "vecchio");
    }
    EXPECT_EQ(contenuto(file), "vecchio");
    EXPECT_EQ(nomi(c.p), std::vector<std::string>{"copia.txt"});

    fs::permissions(fs::path(std::u8string(file.begin(), file.end())),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(ScriviSostituendo(file, "nuovo"), kMotivoSolaLettura);
    EXPECT_EQ(contenuto(file), "vecchio");
    EXPECT_EQ(nomi(c.p), std::vector<std::string>{"copia.txt"});
    fs::permissions(fs::path(std::u8string(file.begin(), file.end())), fs::perms::owner_write,
                    fs::perm_options::add);
}

// What a writer killed halfway left goes with the next save of the file; a live writer's stays.
TEST(FileSostitutivo, AbandonedTemporaryFilesGoWithTheNextSave) {
    Cartella c;
    const std::string file = c / "Velmarin.ini";
#ifdef _WIN32
    const unsigned long vivo = GetCurrentProcessId();
#else
    const unsigned long vivo = static_cast<unsigned long>(getpid());
#endif
    const std::string abbandonato = "Velmarin.ini.999999999-0.tmp";
    const std::string inCorso = "Velmarin.ini." + std::to_string(vivo) + "-999999.tmp";
    for (const std::string& n : {abbandonato, inCorso, std::string("Velmarin.ini.tmp")})
        std::ofstream(c.p / n) << "x";
    ASSERT_EQ(ScriviSostituendo(file, "Righe=30\r\n"), "");
    EXPECT_EQ(nomi(c.p), (std::vector<std::string>{"Velmarin.ini", inCorso, "Velmarin.ini.tmp"}));
}

}  // namespace
}  // namespace velmarin
