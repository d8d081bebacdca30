// The file edge on the platform it runs on (Linux, and Windows under Wine): a regular file reads
// whole; a folder, a missing name, a pipe or a device is refused before any read, without waiting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "FilePiattaforma.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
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

}  // namespace
}  // namespace velmarin
