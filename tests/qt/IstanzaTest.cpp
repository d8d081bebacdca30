// The single-instance lock, raced and crashed by real processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "IstanzaQt.h"
#include "LeggiFile.h"

using namespace velmarin;
namespace fs = std::filesystem;

namespace {

// Path of this test binary, set by main before the tests run. avviaFiglio executes it again, so
// each child goes through main's short branch into figlio.
std::string gEseguibile;

// A child of this binary: waits for the start file, claims the lock, writes 1 or 0 to `esito`,
// then holds the lock for a while or dies without releasing it.
[[noreturn]] void figlio(const char* lock, const char* via, const char* esito, const char* modo) {
    while (!fs::exists(via)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    IstanzaQt istanza{QString::fromUtf8(lock)};
    const EsitoIstanza vinto = istanza.acquisisci();
    if (FILE* f = std::fopen(esito, "w")) {
        std::fputs(vinto == EsitoIstanza::Unica             ? "1"
                   : vinto == EsitoIstanza::GiaInEsecuzione ? "0"
                                                            : "errore",
                   f);
        // Closing flushes the result to disk: neither SIGKILL nor _exit flushes stdio buffers, so
        // without it the parent could read an empty file.
        std::fclose(f);
    }
    if (std::string(modo) == "crash") raise(SIGKILL);
    // The winner must outlive the slower starters. If it left at once, a late child could find a
    // stale lock and win as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    _exit(0);
}

// Forks and executes this binary afresh, so the child does not inherit the parent's Qt and test
// state. The program name, the flag and four values make the argc of 6 that main checks.
pid_t avviaFiglio(const std::string& lock, const std::string& via, const std::string& esito,
                  const char* modo) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl(gEseguibile.c_str(), gEseguibile.c_str(), "--figlio-istanza", lock.c_str(),
              via.c_str(), esito.c_str(), modo, static_cast<char*>(nullptr));
        // Reached only if execl fails; leaving here keeps the forked copy from running on through
        // the parent's tests.
        _exit(127);
    }
    return pid;
}

TEST(Istanza, OfEightSimultaneousStartsExactlyOneWins) {
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const std::string lock = base + "/velmarin.lock", via = base + "/via";
    std::vector<pid_t> figli;
    for (int i = 0; i < 8; ++i)
        figli.push_back(avviaFiglio(lock, via, base + "/esito" + std::to_string(i), "tieni"));
    // Time for the eight children to start and wait on `via`, so that creating it releases them
    // nearly together.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    { std::FILE* f = std::fopen(via.c_str(), "w"); std::fclose(f); }
    for (pid_t p : figli) waitpid(p, nullptr, 0);
    int vincitori = 0;
    for (int i = 0; i < 8; ++i) {
        const std::string e = velmarin::test::leggiFile(base + "/esito" + std::to_string(i));
        // "errore" must not pass for a lost race, so anything but the two plain answers stops the
        // test before the count.
        ASSERT_TRUE(e == "1" || e == "0") << "child " << i << " gave '" << e << "'";
        vincitori += e == "1";
    }
    EXPECT_EQ(vincitori, 1);
}

TEST(Istanza, ARunningInstanceKeepsOthersOutAndACrashedOneBlocksNothing) {
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const std::string lock = base + "/velmarin.lock", via = base + "/via";
    { std::FILE* f = std::fopen(via.c_str(), "w"); std::fclose(f); }

    // The start file already exists, so this child claims the lock without waiting.
    const pid_t morto = avviaFiglio(lock, via, base + "/morto", "crash");
    waitpid(morto, nullptr, 0);
    ASSERT_EQ(velmarin::test::leggiFile(base + "/morto"), "1");
    ASSERT_TRUE(fs::exists(lock)) << "the crashed holder left its lock file behind";

    IstanzaQt prima{QString::fromStdString(lock)};
    EXPECT_EQ(prima.acquisisci(), EsitoIstanza::Unica) << "a stale lock must not block";
    const pid_t secondo = avviaFiglio(lock, via, base + "/secondo", "tieni");
    waitpid(secondo, nullptr, 0);
    EXPECT_EQ(velmarin::test::leggiFile(base + "/secondo"), "0");
    // Claiming again from the holder still gives Unica, even after the second process has tried
    // and lost.
    EXPECT_EQ(prima.acquisisci(), EsitoIstanza::Unica) << "the running instance still holds its lock";
}

TEST(Istanza, ALockThatCannotBeMadeIsAnErrorNotAnotherInstance) {
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    { std::FILE* f = std::fopen((base + "/file").c_str(), "w"); std::fclose(f); }
    // No folder under that name, and a regular file where the folder should be: for root too.
    for (const std::string& lock : {base + "/manca/velmarin.lock", base + "/file/velmarin.lock"}) {
        IstanzaQt istanza{QString::fromStdString(lock)};
        EXPECT_EQ(istanza.acquisisci(), EsitoIstanza::Errore) << lock;
        // The reason must name the full lock path, which differs between the two cases.
        EXPECT_NE(istanza.motivo().find("Impossibile creare il file di blocco " + lock), std::string::npos)
            << istanza.motivo();
    }
}

}  // namespace

int main(int argc, char** argv) {
    gEseguibile = fs::canonical("/proc/self/exe").string();
    // Checked before GoogleTest sees the arguments. figlio does not return, so a child runs no
    // tests.
    if (argc == 6 && std::string(argv[1]) == "--figlio-istanza") {
        QCoreApplication app(argc, argv);
        figlio(argv[2], argv[3], argv[4], argv[5]);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
