// Sends a large generated file byte for byte through StampaFileBinario to a spooler that only
// counts, and prints the peak resident memory before and after and the time taken. The peak must
// not grow with the file's size.
//
//   bench_invio_binario [MiB=256] [file]   (the file is generated, then removed, unless given)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "Invio.h"

namespace {

using namespace velmarin;

// Keeps only totals and drops the bytes, so growth of the peak during a send cannot come from data
// stored here.
class SpoolerContatore : public Spooler {
public:
    std::uintmax_t byte = 0, scritture = 0;
    std::vector<std::string> stampanti() override { return {"Bench"}; }
    std::string predefinita() override { return "Bench"; }
    Handle apri(const std::string&) override { return 1; }
    EsitoSpooler iniziaDocumento(Handle, const std::string&) override { return {}; }
    EsitoSpooler scrivi(Handle, std::string_view dati) override {
        byte += dati.size();
        ++scritture;
        return {};
    }
    EsitoSpooler terminaDocumento(Handle) override { return {}; }
    void annullaDocumento(Handle) override {}
    void chiudi(Handle) override {}
};

// Answers true to every box at once, so the run never waits for a user; only the text of the last
// box is kept.
class MessaggiMuti : public Messaggi {
public:
    std::string ultimo;
    bool mostra(const std::string& testo, const std::string&, Pulsanti, Icona) override {
        ultimo = testo;
        return true;
    }
};

// Peak resident set in KiB: VmHWM from /proc when there is one, else ru_maxrss.
long piccoKiB() {
    std::ifstream stato("/proc/self/status");
    // Where the file cannot be opened the loop body never runs and getrusage below answers
    // instead. The 6 skips "VmHWM:"; strtol then passes over the blanks and stops at the unit.
    for (std::string riga; std::getline(stato, riga);)
        if (riga.rfind("VmHWM:", 0) == 0) return std::strtol(riga.c_str() + 6, nullptr, 10);
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uintmax_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    // A file of the caller's must come second, after a MiB value that is then unused.
    const bool generato = argc <= 2;
    const std::filesystem::path percorso =
        generato ? std::filesystem::temp_directory_path() /
                       ("bench-invio-" + std::to_string(::getpid()) + ".prn")
                 : std::filesystem::path(argv[2]);

    // The stream closes at the end of this block, so its buffer is flushed before file_size reads
    // the length.
    if (generato) {
        std::ofstream out(percorso, std::ios::binary | std::ios::trunc);
        std::string blocco(1 << 20, '\0');
        // 31 is odd, so each run of 256 bytes holds every byte value once: 7, 38, 69 and so on,
        // modulo 256.
        for (std::size_t i = 0; i < blocco.size(); ++i) blocco[i] = static_cast<char>(i * 31 + 7);
        for (std::uintmax_t i = 0; i < mib && out; ++i) out.write(blocco.data(), blocco.size());
        if (!out) {
            std::cerr << "cannot write " << percorso << "\n";
            return 1;
        }
    }
    const std::uintmax_t dimensione = std::filesystem::file_size(percorso);

    SpoolerContatore spooler;
    MessaggiMuti messaggi;
    LavoroStampa lavoro(spooler, messaggi);
    lavoro.avvio();
    const ContestoInvio contesto{lavoro, messaggi, "Bench", 1, 1};

    // The peak never falls, so the 1 MiB block used to generate the file already counts here, and
    // the later difference shows only what the send added above it.
    const long prima = piccoKiB();
    const auto inizio = std::chrono::steady_clock::now();
    const EsitoInvio esito = StampaFileBinario(percorso.string(), contesto);
    const std::chrono::duration<double> durata = std::chrono::steady_clock::now() - inizio;
    const long dopo = piccoKiB();

    // Only a generated file is deleted; one named by the caller stays.
    if (generato) std::filesystem::remove(percorso);

    std::printf("file:             %ju bytes\n", dimensione);
    std::printf("sent:             %ju bytes in %ju writes (%s)\n", spooler.byte, spooler.scritture,
                esito == EsitoInvio::Inviato ? "accepted" : "NOT accepted");
    std::printf("peak RSS before:  %ld KiB\n", prima);
    std::printf("peak RSS after:   %ld KiB (growth %ld KiB)\n", dopo, dopo - prima);
    std::printf("time:             %.2f s (%.1f MiB/s)\n", durata.count(),
                static_cast<double>(dimensione) / (1 << 20) / durata.count());
    // Success needs both an accepted job and a byte count equal to the file's size. Memory growth
    // is printed but does not change the exit status.
    return esito == EsitoInvio::Inviato && spooler.byte == dimensione ? 0 : 1;
}
