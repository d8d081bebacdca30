// The single-instance rule over a named mutex: within one process, across processes, and after a
// holder that crashed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "IstanzaWin.h"

using velmarin::EsitoIstanza;
using velmarin::IstanzaWin;

namespace {

// Runs this test binary again with one argument; its exit code, or -1 when it did not start.
int figlio(const wchar_t* argomento) {
    wchar_t eseguibile[MAX_PATH];
    GetModuleFileNameW(nullptr, eseguibile, MAX_PATH);
    std::wstring riga = L"\"" + std::wstring(eseguibile) + L"\" " + argomento;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(eseguibile, riga.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD codice = 0;
    GetExitCodeProcess(pi.hProcess, &codice);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(codice);
}

std::wstring nomeDiProva() {
    return L"Local\\Velmarin-prova-" + std::to_wstring(GetCurrentProcessId());
}

TEST(IstanzaWin, ASecondClaimInTheSameProcessFailsUntilTheFirstIsReleased) {
    IstanzaWin prima(nomeDiProva()), seconda(nomeDiProva());
    ASSERT_EQ(prima.acquisisci(), EsitoIstanza::Unica);
    EXPECT_EQ(prima.acquisisci(), EsitoIstanza::Unica) << "claiming again keeps the right";
    EXPECT_EQ(seconda.acquisisci(), EsitoIstanza::GiaInEsecuzione);
    prima.rilascia();
    EXPECT_EQ(seconda.acquisisci(), EsitoIstanza::Unica);
}

TEST(IstanzaWin, AMutexThatCannotBeMadeIsAnErrorNotAnotherInstance) {
    // No such namespace: the system refuses the name itself.
    IstanzaWin istanza(L"Nessuno\\Velmarin-prova");
    EXPECT_EQ(istanza.acquisisci(), EsitoIstanza::Errore);
    EXPECT_EQ(istanza.motivo().rfind("Impossibile creare il blocco Nessuno\\Velmarin-prova (", 0), 0u)
        << istanza.motivo();
}

TEST(IstanzaWin, AnotherProcessOfTheSameUserIsRefusedWhileOneRuns) {
    // Both sides take the default name: the same user gets the same one in every process.
    {
        IstanzaWin corrente;
        ASSERT_EQ(corrente.acquisisci(), EsitoIstanza::Unica);
        EXPECT_EQ(figlio(L"--acquisisci"), 1) << "refused while this process holds it";
    }
    EXPECT_EQ(figlio(L"--acquisisci"), 0) << "free once this process let it go";
}

TEST(IstanzaWin, AHolderThatCrashedBlocksNoLaterStart) {
    ASSERT_EQ(figlio(L"--acquisisci-e-muori"), 3);
    IstanzaWin dopo;
    EXPECT_EQ(dopo.acquisisci(), EsitoIstanza::Unica);
}

}  // namespace

int main(int argc, char** argv) {
    // The child side of the cross-process cases.
    if (argc == 2 && std::strcmp(argv[1], "--acquisisci") == 0) {
        IstanzaWin istanza;
        return istanza.acquisisci() == EsitoIstanza::Unica ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--acquisisci-e-muori") == 0) {
        IstanzaWin istanza;
        if (istanza.acquisisci() != EsitoIstanza::Unica) return 1;
        TerminateProcess(GetCurrentProcess(), 3);  // no destructor, no orderly release
        return 4;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
