// The Windows half of the Wine row of bench_stampa: the load-file command of the Windows build
// (FormStampa over the winspool backend), run once per line of standard input. Each line is the
// path of a file; before the command it prints "inizio" and the wall-clock time in nanoseconds
// since 1970, after it "fine" and the title of the last box shown.
//
//   bench_invio_win.exe PRINTER
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "FinestraDoppia.h"
#include "FormStampa.h"
#include "WinSpooler.h"

namespace {

long long oraUnixNs() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    const std::uint64_t t = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<long long>(t - 116444736000000000ULL) * 100;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmarin;
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_invio_win.exe PRINTER\n");
        return 2;
    }
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    WinSpooler spooler;
    test::FinestraDoppia finestra;
    test::IstanzaDoppia istanza;
    FormStampa form(finestra, spooler, istanza, AmbienteApplicazione{temp, temp});
    if (!form.Form_Load()) return 1;
    finestra.testi[Controllo::ComboStampanti] = argv[1];
    for (std::string percorso; std::getline(std::cin, percorso);) {
        for (auto& c : percorso)
            if (c == '/') c = '\\';
        finestra.box.mostrati.clear();
        finestra.testi[Controllo::txtCopie] = "1";
        finestra.selettore.scelte = {percorso};
        std::printf("inizio %lld\n", oraUnixNs());
        std::fflush(stdout);
        form.cmdCaricaFile_Click();
        std::printf("fine %s\n",
                    finestra.box.mostrati.empty() ? "-" : finestra.box.mostrati.back().titolo.c_str());
        std::fflush(stdout);
    }
    return 0;
}
