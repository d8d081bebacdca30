// The speed benchmark: the jobs a user starts, timed side by side with a peer on the suite's own
// private print server, whose socket-device embossers receive the bytes in this process. A job is
// done when the device holds every byte and the server holds no unfinished job. Runs alternate
// (ours, peer, ours, peer...) after one untimed warm-up of each; each row prints min / median /
// max of both and the ratio of the medians. It prints; it judges nothing.
//
//   bench_stampa [--ripetizioni N] [--ripetizioni-grandi N] [--solo KEY,KEY...]
//                [--avvio EXE --dialogo EXE] [--win EXE]
//                [--classifica EXE] [--classifica-win EXE] [--velmarin EXE]
//
// Keys: tabella, binario-100k, binario-1m, binario-10m, binario-1g, testo-10m, utf8-10m,
// traduci-10m, documento, avvio, comandi, win, tabella-200, avvio-200, classifica, classifica-win. --avvio and
// --dialogo are the start-up probes (bench_avvio and bench_dialogo_vuoto); --win is the
// cross-built bench_invio_win.exe, run under Wine; --classifica and --classifica-win are
// bench_classifica of the two builds, whose rows (in GB/s) follow the table; --velmarin is the
// program, for the braille translation's row (traduci-10m), the commands' rows (comandi) and the
// start-up rows' warm cache of the braille tables.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <cups/cups.h>

#include "CupsSpooler.h"
#include "FinestraDoppia.h"
#include "FormStampa.h"
#include "ServerCups.h"
#include "Tabella.h"
#include "Zip.h"

extern char** environ;

namespace {

using namespace velmarin;
using namespace velmarin::test;
namespace fs = std::filesystem;

double oraMs(clockid_t orologio = CLOCK_MONOTONIC) {
    timespec t{};
    clock_gettime(orologio, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

[[noreturn]] void muori(const std::string& perche) {
    std::cerr << "bench_stampa: " << perche << "\n";
    std::exit(1);
}

// ---- child processes

struct Figlio {
    pid_t pid = -1;
    int ingresso = -1;  // its stdin, when asked for
    int uscita = -1;    // its stdout, when asked for
};

// A child's arguments and environment (this process's, with `env` in place) as posix_spawn takes
// them.
struct Avvio {
    std::vector<std::string> ambiente;
    std::vector<char*> av, ev;
    Avvio(const std::vector<std::string>& argomenti, const std::map<std::string, std::string>& env) {
        for (char** e = environ; *e; ++e) {
            const std::string voce = *e;
            if (!env.count(voce.substr(0, voce.find('=')))) ambiente.push_back(voce);
        }
        for (const auto& [k, v] : env) ambiente.push_back(k + "=" + v);
        for (const auto& a : argomenti) av.push_back(const_cast<char*>(a.c_str()));
        av.push_back(nullptr);
        for (const auto& e : ambiente) ev.push_back(const_cast<char*>(e.c_str()));
        ev.push_back(nullptr);
    }
};

Figlio lancia(const std::vector<std::string>& argomenti, const std::map<std::string, std::string>& env,
              bool conIngresso, bool conUscita, bool senzaErrori = false) {
    Avvio a(argomenti, env);
    auto& av = a.av;
    auto& ev = a.ev;

    posix_spawn_file_actions_t azioni;
    posix_spawn_file_actions_init(&azioni);
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (conIngresso) {
        if (pipe2(in, O_CLOEXEC) != 0) muori("pipe");
        posix_spawn_file_actions_adddup2(&azioni, in[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&azioni, 0, "/dev/null", O_RDONLY, 0);
    }
    if (conUscita) {
        if (pipe2(out, O_CLOEXEC) != 0) muori("pipe");
        posix_spawn_file_actions_adddup2(&azioni, out[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&azioni, 1, "/dev/null", O_WRONLY, 0);
    }
    if (senzaErrori) posix_spawn_file_actions_addopen(&azioni, 2, "/dev/null", O_WRONLY, 0);
    Figlio f;
    if (posix_spawnp(&f.pid, av[0], &azioni, nullptr, av.data(), ev.data()) != 0)
        muori("cannot start " + argomenti[0]);
    posix_spawn_file_actions_destroy(&azioni);
    if (conIngresso) {
        close(in[0]);
        f.ingresso = in[1];
    }
    if (conUscita) {
        close(out[1]);
        f.uscita = out[0];
    }
    return f;
}

int attendi(pid_t pid) {
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Runs a program to its end with its stdin read from `ingresso` and its stdout written to
// `uscita`, in the folder `cartella` when one is given; its peak resident memory in KiB in
// `picco`. The exit status.
int eseguiSuFile(const std::vector<std::string>& argomenti, const std::map<std::string, std::string>& env,
                 const fs::path& ingresso, const fs::path& uscita, long& picco,
                 const fs::path& cartella = {}) {
    Avvio a(argomenti, env);
    posix_spawn_file_actions_t azioni;
    posix_spawn_file_actions_init(&azioni);
    posix_spawn_file_actions_addopen(&azioni, 0, ingresso.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&azioni, 1, uscita.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!cartella.empty()) posix_spawn_file_actions_addchdir_np(&azioni, cartella.c_str());
    pid_t pid = -1;
    if (posix_spawnp(&pid, a.av[0], &azioni, nullptr, a.av.data(), a.ev.data()) != 0)
        muori("cannot start " + argomenti[0]);
    posix_spawn_file_actions_destroy(&azioni);
    int st = 0;
    rusage uso{};
    while (wait4(pid, &st, 0, &uso) < 0 && errno == EINTR) {
    }
    picco = uso.ru_maxrss;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// One line of a child's stdout; nullopt at its end.
std::optional<std::string> rigaDa(int fd) {
    std::string riga;
    char c;
    for (;;) {
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return riga.empty() ? std::nullopt : std::optional(riga);
        if (c == '\n') return riga;
        riga.push_back(c);
    }
}

// ---- figures

struct Misure {
    std::vector<double> ms;
    void aggiungi(double v) { ms.push_back(v); }
    double mediana() const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
    }
    // In seconds when secondi, else in milliseconds.
    std::string testo(bool secondi) const {
        if (ms.empty()) return "-";
        char b[96];
        const double lo = *std::min_element(ms.begin(), ms.end());
        const double hi = *std::max_element(ms.begin(), ms.end());
        if (secondi)
            std::snprintf(b, sizeof b, "%.2f / **%.2f** / %.2f s", lo / 1e3, mediana() / 1e3, hi / 1e3);
        else
            std::snprintf(b, sizeof b, "%.1f / **%.1f** / %.1f ms", lo, mediana(), hi);
        return b;
    }
};

void stampaRiga(const std::string& lavoro, const Misure& nostra, const std::string& pari,
                const Misure& loro) {
    char r[32] = "-";
    if (!nostra.ms.empty() && !loro.ms.empty() && loro.mediana() > 0)
        std::snprintf(r, sizeof r, "%.2f", nostra.mediana() / loro.mediana());
    // One unit for the row: seconds once either median reaches ten of them.
    const bool secondi = std::max(nostra.mediana(), loro.mediana()) >= 10000;
    std::cout << "| " << lavoro << " | " << nostra.testo(secondi) << " | " << pari << " | "
              << loro.testo(secondi) << " | " << r << " |" << std::endl;
}

// ---- the bench

class Banco {
public:
    Banco(ServerCups& server, int ripetizioni, int ripetizioniGrandi)
        : server_(server), ripetizioni_(ripetizioni), ripetizioniGrandi_(ripetizioniGrandi) {
        char modello[] = "/tmp/velmarin-bench-XXXXXX";
        if (!mkdtemp(modello)) muori("mkdtemp");
        base_ = modello;
        // Removed at exit, also when a run fails and the bench stops early.
        static fs::path daRimuovere;
        daRimuovere = base_;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(daRimuovere, ec);
        });
        for (const char* d : {"app", "utente", "lavoro", "dati", "runtime"})
            fs::create_directories(base_ / d);
        fs::permissions(base_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        embosser_ = &server_.aggiungiStampante("Embosser");
        server_.aggiungiStampante("Tattile");
        server_.impostaPredefinita("Embosser");
        http_ = httpConnect2(server_.indirizzo().c_str(), 0, nullptr, AF_UNSPEC,
                             HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
        if (!http_) muori("cannot reach the private print server");
        spooler_ = creaSpoolerCups();
        nuovaFinestra();
    }
    ~Banco() {
        if (http_) httpClose(http_);
    }

    const fs::path& base() const { return base_; }

    // The window and its commands, as start-up leaves them.
    void nuovaFinestra() {
        form_.reset();
        finestra_ = std::make_unique<FinestraDoppia>();
        form_ = std::make_unique<FormStampa>(
            *finestra_, *spooler_, istanza_,
            AmbienteApplicazione{(base_ / "app").string(), (base_ / "utente").string()});
        if (!form_->Form_Load()) muori("Form_Load refused to start");
        finestra_->testi[Controllo::ComboStampanti] = "Embosser";
    }

    // Waits until the device has one more job and the server none unfinished.
    void attendiFine(const char* chi) {
        if (!embosser_->attendiLavori(1, std::chrono::minutes(10)))
            muori(std::string(chi) + ": the device received nothing; " + server_.registro());
        for (;;) {
            cups_job_t* lavori = nullptr;
            const int n = cupsGetJobs2(http_, &lavori, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
            cupsFreeJobs(n, lavori);
            if (n == 0) break;
            if (n < 0) muori("cannot list the server's jobs");
            usleep(200);
        }
    }
    // Outside the timing: the device got exactly the bytes, and the job completed; then the
    // device forgets them.
    void verifica(const std::function<bool(const std::string&)>& giusto, const char* chi) {
        const auto lavori = embosser_->lavori();
        if (lavori.size() != 1 || !giusto(lavori[0]))
            muori(std::string(chi) + ": the device did not receive the expected bytes (" +
                  std::to_string(lavori.empty() ? 0 : lavori[0].size()) + " bytes)");
        embosser_->svuota();
        const auto tutti = server_.tuttiILavori();
        if (tutti.empty() || std::max_element(tutti.begin(), tutti.end(), [](auto& a, auto& b) {
                                 return a.id < b.id;
                             })->stato != "completed")
            muori(std::string(chi) + ": the last job did not complete");
    }

    // One timed run: fai() starts the job and returns when it has handed it over.
    double corsa(const std::function<void()>& fai, const std::function<bool(const std::string&)>& giusto,
                 const char* chi) {
        const double t0 = oraMs();
        fai();
        attendiFine(chi);
        const double t = oraMs() - t0;
        verifica(giusto, chi);
        return t;
    }

    void confronto(const std::string& lavoro, const std::string& pari, int volte,
                   const std::function<void()>& nostro, const std::function<void()>& loro,
                   const std::function<bool(const std::string&)>& giusto) {
        const auto [noi, essi] = alterna(volte, [&] { return corsa(nostro, giusto, "Velmarin"); },
                                         [&] { return corsa(loro, giusto, pari.c_str()); });
        stampaRiga(lavoro, noi, pari, essi);
    }

    // Both timed in `volte` alternating pairs, after one pair that warms them up.
    static std::pair<Misure, Misure> alterna(int volte, const std::function<double()>& nostro,
                                             const std::function<double()>& loro) {
        Misure noi, essi;
        nostro();
        loro();
        for (int i = 0; i < volte; ++i) {
            noi.aggiungi(nostro());
            essi.aggiungi(loro());
        }
        return {noi, essi};
    }

    // lp -o raw of a file to the embosser, as a user of the command line would send it.
    void lp(const fs::path& file) {
        const Figlio f = lancia({"lp", "-d", "Embosser", "-o", "raw", file.string()}, {}, false, false);
        if (attendi(f.pid) != 0) muori("lp failed");
    }

    // The command behind "Stampa Tabella", every box answered OK.
    void tabella() {
        finestra_->box.mostrati.clear();
        form_->CmdStampa_Click();
        ultimoRiepilogo("Stampa Tabella");
    }
    // The command behind "Carica File" on one copy of a file, every box answered OK.
    void caricaFile(const fs::path& file) {
        finestra_->box.mostrati.clear();
        finestra_->testi[Controllo::txtCopie] = "1";
        finestra_->selettore.scelte = {file.string()};
        form_->cmdCaricaFile_Click();
        ultimoRiepilogo("Carica File");
    }
    void ultimoRiepilogo(const char* comando) {
        const auto& boxes = finestra_->box.mostrati;
        if (boxes.empty() || boxes.back().titolo != "Riepilogo:")
            muori(std::string(comando) + " ended without its summary: " +
                  (boxes.empty() ? std::string("no box") : boxes.back().testo));
    }

    void rigaTabella(const std::string& lavoro) {
        fs::current_path(base_ / "lavoro");
        const Impaginazione t = ImpaginaTabella(29, 27);
        std::string atteso;
        for (const auto& riga : t.righe) atteso += riga.formaStampante();
        const fs::path file = scrivi("tabella.prn", atteso);
        confronto(lavoro, "`lp -o raw`", ripetizioni_, [&] { tabella(); }, [&] { lp(file); },
                  [&](const std::string& r) { return r == atteso; });
    }

    // A device-ready file: ESC @ first, then every byte value over and over.
    static char byteBinario(std::uintmax_t i) {
        return i == 0 ? '\x1b' : i == 1 ? '@' : static_cast<char>((i * 131 + i / 251) & 0xff);
    }
    void rigaBinario(const std::string& lavoro, std::uintmax_t dimensione, int volte) {
        const fs::path file = base_ / "dati" / "binario.prn";
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            std::vector<char> blocco(1 << 20);
            for (std::uintmax_t i = 0; i < dimensione;) {
                const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(blocco.size(), dimensione - i));
                for (std::size_t k = 0; k < n; ++k) blocco[k] = byteBinario(i + k);
                out.write(blocco.data(), static_cast<std::streamsize>(n));
                i += n;
            }
            if (!out) muori("cannot write " + file.string());
        }
        auto giusto = [dimensione](const std::string& r) {
            if (r.size() != dimensione) return false;
            for (std::uintmax_t i = 0; i < dimensione; ++i)
                if (r[i] != byteBinario(i)) return false;
            return true;
        };
        confronto(lavoro, "`lp -o raw`", volte, [&] { caricaFile(file); }, [&] { lp(file); }, giusto);
        fs::remove(file);
    }

    // 80-character lines ended by CR LF: the text sender passes them on as they are, and adds
    // the form feed at the end.
    void rigaTesto(const std::string& lavoro, std::size_t dimensione) {
        std::string testo;
        testo.reserve(dimensione + 82);
        for (std::size_t n = 0; testo.size() < dimensione; ++n) {
            std::string riga(80, ' ');
            for (std::size_t k = 0; k < riga.size(); ++k) riga[k] = static_cast<char>('!' + (n + k) % 90);
            testo += riga + "\r\n";
        }
        const fs::path file = scrivi("testo.txt", testo);
        const std::string atteso = testo + '\x0c';
        const fs::path convertito = scrivi("testo-convertito.prn", atteso);
        confronto(lavoro, "`lp -o raw` of the converted bytes", ripetizioni_,
                  [&] { caricaFile(file); }, [&] { lp(convertito); },
                  [&](const std::string& r) { return r == atteso; });
    }

    // "velmarin traduci" of Italian prose into BRF (40 cells, 25 lines) against liblouis's own
    // command on the same text, which translates it line by line and lays nothing out; then the
    // peak memory of both on a tenth of the text and on the whole of it.
    void rigaTraduzione(const std::string& lavoro, const std::string& velmarin, std::size_t dimensione) {
        const std::string frasi[] = {
            "Nel mezzo del cammin di nostra vita mi ritrovai per una selva oscura, che la diritta "
            "via era smarrita.",
            "Il 25 aprile 2024 ho comprato 3 libri: costavano 12,50 euro, e l'università di "
            "Padova è aperta dal lunedì al venerdì.",
            "Perché la città è così bella? Forse perché le sue piazze, all'alba, sono vuote.",
            ""};
        auto testo = [&](std::size_t quanto) {
            std::string t;
            t.reserve(quanto + 200);
            for (std::size_t n = 0; t.size() < quanto; ++n) t += frasi[n % std::size(frasi)] + "\n";
            return t;
        };
        const fs::path intero = scrivi("italiano.txt", testo(dimensione));
        const fs::path decimo = scrivi("italiano-decimo.txt", testo(dimensione / 10));
        const fs::path nulla = scrivi("nulla.txt", "");
        const fs::path uscita = base_ / "dati" / "italiano.brf";
        const fs::path louis = base_ / "dati" / "italiano-louis.brf";
        // No settings of the user's: the defaults, and the values given; the tables' cache in
        // the benchmark's folder.
        const std::map<std::string, std::string> env{
            {"XDG_CONFIG_HOME", (base_ / "utente").string()},
            {"XDG_CACHE_HOME", (base_ / "cache-traduci").string()}, {"DISPLAY", ""}};
        long picco = 0;
        auto nostra = [&](const fs::path& file) {
            const double t0 = oraMs();
            if (eseguiSuFile({velmarin, "traduci", file.string(), "--braille", "Italiano, 6 punti",
                              "--caratteri", "40", "--righe", "25", "-o", uscita.string()},
                             env, nulla, base_ / "dati" / "riepilogo.txt", picco) != 0)
                muori("velmarin traduci failed");
            return oraMs() - t0;
        };
        auto loro = [&](const fs::path& file) {
            const double t0 = oraMs();
            if (eseguiSuFile({"lou_translate", "-f", "en-us-brf.dis,it.tbl"}, {}, file, louis, picco) != 0)
                muori("lou_translate failed");
            return oraMs() - t0;
        };
        const auto [noi, essi] =
            alterna(ripetizioni_, [&] { return nostra(intero); }, [&] { return loro(intero); });
        stampaRiga(lavoro, noi, "`lou_translate -f en-us-brf.dis,it.tbl` (no layout)", essi);

        long nostroPiccolo = 0, nostroGrande = 0, loroPiccolo = 0, loroGrande = 0;
        nostra(decimo);
        nostroPiccolo = picco;
        nostra(intero);
        nostroGrande = picco;
        loro(decimo);
        loroPiccolo = picco;
        loro(intero);
        loroGrande = picco;
        std::cout << "| " << lavoro << ": peak resident memory, a tenth of the text / all of it | "
                  << nostroPiccolo / 1024 << " / " << nostroGrande / 1024 << " MiB | lou_translate | "
                  << loroPiccolo / 1024 << " / " << loroGrande / 1024 << " MiB | - |" << std::endl;
    }

    // "velmarin traduci" of a generated DOCX of some 300 braille pages (40 cells, 25 lines)
    // against the same text as a plain text file translated, and against file2brl (liblouisutdml)
    // on the content.xml of the same text as ODT; then the document's peak memory.
    void rigaDocumento(const std::string& lavoro, const std::string& velmarin) {
        const std::string frasi[] = {
            "Nel mezzo del cammin di nostra vita mi ritrovai per una selva oscura, che la diritta "
            "via era smarrita.",
            "Il 25 aprile 2024 ho comprato 3 libri: costavano 12,50 euro, e l'università di "
            "Padova è aperta dal lunedì al venerdì.",
            "Perché la città è così bella? Forse perché le sue piazze, all'alba, sono vuote."};
        constexpr int kParagrafi = 2600;
        std::string testo, corpoDocx, corpoOdt;
        for (int n = 0; n < kParagrafi; ++n) {
            const std::string& f = frasi[n % 3];
            testo += f + "\n";
            corpoDocx += "<w:p><w:r><w:t>" + f + "</w:t></w:r></w:p>";
            corpoOdt += "<text:p>" + f + "</text:p>";
        }
        const std::string docx = velmarin::test::ScriviZip(
            {{"[Content_Types].xml", "<Types/>"},
             {"word/document.xml",
              "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
              "<w:body>" + corpoDocx + "</w:body></w:document>"}});
        const fs::path documento = scrivi("documento.docx", docx);
        const fs::path semplice = scrivi("documento.txt", testo);
        const fs::path contenuto = scrivi(
            "content.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
            "<office:text>" + corpoOdt + "</office:text></office:body></office:document-content>");
        const fs::path nulla = scrivi("nulla-documento.txt", "");
        const fs::path uscita = base_ / "dati" / "documento.brf";
        // The tables' cache of the benchmark's own, kept between runs as a user's is; and one
        // that cannot be made (its folder is a file), as on the very first run.
        const fs::path senzaCache = scrivi("nessuna-cache", "");
        std::map<std::string, std::string> env{
            {"XDG_CONFIG_HOME", (base_ / "utente").string()},
            {"XDG_CACHE_HOME", (base_ / "cache-documento").string()}, {"DISPLAY", ""}};
        long picco = 0;
        auto traduci = [&](const fs::path& file) {
            const double t0 = oraMs();
            if (eseguiSuFile({velmarin, "traduci", file.string(), "--braille", "Italiano, 6 punti",
                              "--caratteri", "40", "--righe", "25", "-o", uscita.string()},
                             env, nulla, base_ / "dati" / "riepilogo-documento.txt", picco) != 0)
                muori("velmarin traduci of the document failed");
            return oraMs() - t0;
        };
        const auto [doc, txt] = alterna(ripetizioni_, [&] { return traduci(documento); },
                                        [&] { return traduci(semplice); });
        stampaRiga(lavoro, doc, "`velmarin traduci` of the same text as plain text", txt);
        traduci(documento);
        const long piccoDocumento = picco;
        if (!fs::exists("/usr/bin/file2brl")) {
            std::cout << "| " << lavoro << " | - | file2brl | not installed (liblouisutdml-bin) | - |"
                      << std::endl;
        } else {
            const fs::path loro = base_ / "dati" / "documento-file2brl.brf";
            // The same work as Velmarin's: the Italian table, 40 cells, 25 lines, numbered
            // pages (its defaults are English contracted braille on 32 cells without pages).
            auto file2brl = [&] {
                const double t0 = oraMs();
                // In the benchmark's folder: file2brl leaves its file2brl.temp in the current one.
                if (eseguiSuFile({"file2brl", "-C", "literaryTextTable=it.tbl", "-C",
                                  "cellsPerLine=40", "-C", "linesPerPage=25", "-C",
                                  "braillePages=yes", contenuto.string(), loro.string()},
                                 {}, nulla, base_ / "dati" / "file2brl.txt", picco,
                                 base_ / "dati") != 0 ||
                    fs::file_size(loro) < testo.size() / 2)
                    muori("file2brl did not translate the document");
                return oraMs() - t0;
            };
            for (const bool cache : {true, false}) {
                env["XDG_CACHE_HOME"] = (cache ? base_ / "cache-documento" : senzaCache).string();
                const auto [noi, essi] =
                    alterna(ripetizioni_, [&] { return traduci(documento); }, file2brl);
                stampaRiga(lavoro + (cache ? "" : ", no tables' cache (a first run)"), noi,
                           "`file2brl` with the same table and page, on the same text's ODT "
                           "content.xml", essi);
            }
        }
        std::cout << "| " << lavoro << ": peak resident memory | " << piccoDocumento / 1024
                  << " MiB | - | - | - |" << std::endl;
    }

    // Italian prose in UTF-8, lines ended by CR LF, converted into Windows-1252 as it is sent.
    // Peers: iconv into lp, on the text with the form feed the sender adds; and Velmarin itself
    // on the same text already in Windows-1252, which it sends as it is.
    void rigaTestoUtf8(std::size_t dimensione) {
        const std::string rigaUtf8 = "Perch\xC3\xA9 la citt\xC3\xA0 \xC3\xA8 cos\xC3\xAC bella? "
                                     "L'universit\xC3\xA0 \xC3\xA8 aperta dal luned\xC3\xAC al "
                                     "venerd\xC3\xAC, ore 8.\r\n";
        const std::string riga1252 = "Perch\xE9 la citt\xE0 \xE8 cos\xEC bella? L'universit\xE0 \xE8 "
                                     "aperta dal luned\xEC al venerd\xEC, ore 8.\r\n";
        std::string utf8, cp1252;
        while (utf8.size() < dimensione) {
            utf8 += rigaUtf8;
            cp1252 += riga1252;
        }
        const fs::path file = scrivi("italiano.txt", utf8);
        const fs::path file1252 = scrivi("italiano-1252.txt", cp1252);
        const fs::path perIconv = scrivi("italiano-ff.txt", utf8 + '\x0c');
        const std::string atteso = cp1252 + '\x0c';
        auto giusto = [&](const std::string& r) { return r == atteso; };
        const std::string lavoro = "text, " + std::to_string(dimensione >> 20) + " MiB of Italian UTF-8 lines";
        confronto(lavoro, "`iconv -f UTF-8 -t CP1252 | lp -o raw`", ripetizioni_,
                  [&] { caricaFile(file); },
                  [&] {
                      const Figlio f = lancia({"sh", "-c", "iconv -f UTF-8 -t CP1252 \"$1\" | lp -d Embosser -o raw",
                                               "sh", perIconv.string()},
                                              {}, false, false);
                      if (attendi(f.pid) != 0) muori("iconv | lp failed");
                  },
                  giusto);
        confronto(lavoro, "the same text in Windows-1252, sent by Velmarin", ripetizioni_,
                  [&] { caricaFile(file); }, [&] { caricaFile(file1252); }, giusto);
    }

    // Start-up to first paint: a new process each run, its own runtime folder (single instance).
    double avvio(const std::string& exe, const std::map<std::string, std::string>& env) {
        const double t0 = oraMs();
        const Figlio f = lancia({exe}, env, false, true);
        const auto riga = rigaDa(f.uscita);
        close(f.uscita);
        const int rc = attendi(f.pid);
        if (!riga || rc != 0) muori(exe + " did not report its first paint (exit " + std::to_string(rc) + ")");
        return std::stod(*riga) / 1e6 - t0;
    }
    // Twice: with the braille tables' cache made ahead by `velmarin`, and with none (a cache
    // folder emptied before each run). No settings of the user's.
    void rigaAvvio(const std::string& lavoro, const std::string& nostro, const std::string& dialogo,
                   std::map<std::string, std::string> env, const std::string& velmarin) {
        env["XDG_CONFIG_HOME"] = (base_ / "utente").string();
        const fs::path calda = base_ / "cache-calda", vuota = base_ / "cache-vuota";
        if (!velmarin.empty()) {
            std::map<std::string, std::string> e = env;
            e["XDG_CACHE_HOME"] = calda.string();
            if (attendi(lancia({velmarin, "tabelle-braille"}, e, false, false, true).pid) != 0)
                muori("velmarin tabelle-braille failed");
        }
        for (const bool cache : {true, false}) {
            if (cache && velmarin.empty()) continue;
            env["XDG_CACHE_HOME"] = (cache ? calda : vuota).string();
            auto nostra = [&] {
                if (!cache) fs::remove_all(vuota);
                return avvio(nostro, env);
            };
            const auto [noi, essi] =
                alterna(ripetizioni_, nostra, [&] { return avvio(dialogo, env); });
            stampaRiga(lavoro + (cache ? ", tables' cache warm" : ", no tables' cache"), noi,
                       "an empty QDialog", essi);
        }
    }

    // A command that translates nothing, from start to end, against the same command with
    // liblouis's tables folder empty (LOUIS_TABLEPATH): what the tables cost it.
    void rigaComando(const std::string& velmarin, const std::string& comando) {
        const fs::path nessuna = base_ / "nessuna-tabella";
        fs::create_directories(nessuna);
        std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", (base_ / "utente").string()},
                                               {"XDG_CACHE_HOME", (base_ / "cache-comandi").string()},
                                               {"DISPLAY", ""}};
        std::map<std::string, std::string> senza = env;
        senza["LOUIS_TABLEPATH"] = nessuna.string();
        auto esegui = [&](const std::map<std::string, std::string>& e) {
            const double t0 = oraMs();
            if (attendi(lancia({velmarin, comando}, e, false, false, true).pid) != 0)
                muori("velmarin " + comando + " failed");
            return oraMs() - t0;
        };
        const auto [noi, essi] =
            alterna(ripetizioni_, [&] { return esegui(env); }, [&] { return esegui(senza); });
        stampaRiga("`velmarin " + comando + "`, 2 queues", noi,
                   "the same with LOUIS_TABLEPATH empty", essi);
    }

    // The Windows build under Wine against the Linux build, both on 10 MiB byte for byte. The
    // Windows process stays up and runs one command per line; it reports the wall-clock time at
    // which each command began, and the end is timed here on the same clock.
    void rigaWindows(const std::string& lavoro, const std::string& exe, std::uintmax_t dimensione,
                     const std::map<std::string, std::string>& env) {
        const fs::path file = base_ / "dati" / "binario.prn";
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            for (std::uintmax_t i = 0; i < dimensione; ++i) out.put(byteBinario(i));
        }
        auto giusto = [dimensione](const std::string& r) {
            if (r.size() != dimensione) return false;
            for (std::uintmax_t i = 0; i < dimensione; ++i)
                if (r[i] != byteBinario(i)) return false;
            return true;
        };
        const Figlio win = lancia({"wine", exe, "Embosser"}, env, true, true, true);
        const std::string percorsoWin = "Z:" + file.string();
        auto windows = [&]() {
            const std::string comando = percorsoWin + "\n";
            if (write(win.ingresso, comando.data(), comando.size()) != static_cast<ssize_t>(comando.size()))
                muori("the Windows bench is gone");
            const auto inizio = rigaDa(win.uscita);
            const auto fine = rigaDa(win.uscita);
            if (!inizio || !fine || fine->rfind("fine Riepilogo:", 0) != 0)
                muori("the Windows bench failed: " + fine.value_or("(nothing)"));
            const double t0 = std::stod(inizio->substr(inizio->find(' ') + 1)) / 1e6;
            attendiFine("Windows build");
            const double t = oraMs(CLOCK_REALTIME) - t0;
            verifica(giusto, "Windows build");
            return t;
        };
        Misure noi, linux;
        windows();
        corsa([&] { caricaFile(file); }, giusto, "Linux build");
        for (int i = 0; i < ripetizioniGrandi_; ++i) {
            noi.aggiungi(windows());
            linux.aggiungi(corsa([&] { caricaFile(file); }, giusto, "Linux build"));
        }
        close(win.ingresso);
        attendi(win.pid);
        close(win.uscita);
        stampaRiga(lavoro, noi, "the Linux build", linux);
        fs::remove(file);
    }

    // Queues that only fill the server's list: they never receive a job.
    void portaLeCodeA(int quante) {
        for (int i = 2; i < quante; ++i) {
            char nome[32];
            std::snprintf(nome, sizeof nome, "Coda-%03d", i);
            server_.comando({"lpadmin", "-p", nome, "-E", "-v", "socket://127.0.0.1:9"});
        }
    }

    int ripetizioni() const { return ripetizioni_; }
    int ripetizioniGrandi() const { return ripetizioniGrandi_; }

private:
    fs::path scrivi(const std::string& nome, const std::string& dati) {
        const fs::path p = base_ / "dati" / nome;
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << dati;
        if (!out) muori("cannot write " + p.string());
        return p;
    }

    ServerCups& server_;
    int ripetizioni_, ripetizioniGrandi_;
    fs::path base_;
    Ricevitore* embosser_ = nullptr;
    http_t* http_ = nullptr;
    std::unique_ptr<Spooler> spooler_;
    IstanzaDoppia istanza_;
    std::unique_ptr<FinestraDoppia> finestra_;
    std::unique_ptr<FormStampa> form_;
};

// A private X display for the start-up rows and for Wine; 0 when Xvfb is missing.
pid_t avviaXvfb(std::string& display) {
    int tubo[2];
    if (pipe(tubo) != 0) return 0;
    const pid_t pid = fork();
    if (pid == 0) {
        close(tubo[0]);
        const std::string fd = std::to_string(tubo[1]);
        const int nul = open("/dev/null", O_RDWR);
        dup2(nul, 0);
        dup2(nul, 1);
        dup2(nul, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               "1024x768x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(tubo[1]);
    const auto riga = rigaDa(tubo[0]);
    close(tubo[0]);
    if (!riga) {
        kill(pid, SIGTERM);
        attendi(pid);
        return 0;
    }
    display = ":" + *riga;
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    int ripetizioni = 11, ripetizioniGrandi = 5;
    // Programs are kept as absolute paths: the table rows change the current folder.
    std::set<std::string> solo;
    std::string avvio, dialogo, win, classifica, classificaWin, velmarin;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto valore = [&]() -> std::string {
            if (i + 1 >= argc) muori(a + " needs a value");
            return argv[++i];
        };
        if (a == "--ripetizioni") ripetizioni = std::stoi(valore());
        else if (a == "--ripetizioni-grandi") ripetizioniGrandi = std::stoi(valore());
        else if (a == "--solo") {
            std::stringstream ss(valore());
            for (std::string k; std::getline(ss, k, ',');) solo.insert(k);
        } else if (a == "--avvio") avvio = fs::absolute(valore()).string();
        else if (a == "--dialogo") dialogo = fs::absolute(valore()).string();
        else if (a == "--win") win = fs::absolute(valore()).string();
        else if (a == "--classifica") classifica = fs::absolute(valore()).string();
        else if (a == "--classifica-win") classificaWin = fs::absolute(valore()).string();
        else if (a == "--velmarin") velmarin = fs::absolute(valore()).string();
        else muori("unknown option " + a);
    }
    auto riga = [&](const char* chiave) { return solo.empty() || solo.count(chiave); };

    ServerCups* server = ServerCups::condiviso();
    if (!server) muori("the private print server did not start: " + ServerCups::motivoAssenza());
    Banco banco(*server, ripetizioni, ripetizioniGrandi);

    std::string display;
    const bool servonoFinestre = (riga("avvio") || riga("avvio-200")) && !avvio.empty();
    const bool serveWine = (riga("win") && !win.empty()) || (riga("classifica-win") && !classificaWin.empty());
    const pid_t xvfb = (servonoFinestre || serveWine) ? avviaXvfb(display) : 0;
    std::map<std::string, std::string> envAvvio{
        {"XDG_RUNTIME_DIR", (banco.base() / "runtime").string()},
        {"QT_QPA_PLATFORMTHEME", ""}};
    if (xvfb) {
        envAvvio["DISPLAY"] = display;
        envAvvio["QT_QPA_PLATFORM"] = "xcb";
    } else {
        envAvvio["QT_QPA_PLATFORM"] = "offscreen";
    }

    std::cout << "Runs: " << ripetizioni << " alternating pairs (" << ripetizioniGrandi
              << " for 1 GiB and Wine), after one warm-up pair; start-up on "
              << (xvfb ? "Xvfb" : "the offscreen platform") << ".\n\n"
              << "| Job | Velmarin min / median / max | Peer | Peer min / median / max | Ratio |\n"
              << "|---|---|---|---|---|" << std::endl;

    constexpr std::uintmax_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;
    if (riga("tabella")) banco.rigaTabella("character table (1938 bytes), 2 queues");
    if (riga("binario-100k")) banco.rigaBinario("byte-for-byte 100 KiB", 100 * KiB, ripetizioni);
    if (riga("binario-1m")) banco.rigaBinario("byte-for-byte 1 MiB", MiB, ripetizioni);
    if (riga("binario-10m")) banco.rigaBinario("byte-for-byte 10 MiB", 10 * MiB, ripetizioni);
    if (riga("binario-1g")) banco.rigaBinario("byte-for-byte 1 GiB", GiB, ripetizioniGrandi);
    if (riga("testo-10m")) banco.rigaTesto("text, 10 MiB of 80-character lines", 10 * MiB);
    if (riga("utf8-10m")) banco.rigaTestoUtf8(10 * MiB);
    if (riga("documento") && !velmarin.empty())
        banco.rigaDocumento("`velmarin traduci` of a DOCX of about 300 braille pages", velmarin);
    if (riga("traduci-10m") && !velmarin.empty())
        banco.rigaTraduzione("`velmarin traduci` into braille, 10 MiB of Italian text", velmarin,
                             10 * MiB);
    // A home of the benchmark's own: what Wine writes beside its prefix never reaches the
    // caller's (scripts/ambiente-privato.sh does the same for the tests).
    const fs::path casa = banco.base() / "casa-wine";
    std::map<std::string, std::string> envWine{
        {"WINEPREFIX", (banco.base() / "wine").string()},
        {"WINEDEBUG", "-all"},
        {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
        {"HOME", casa.string()},
        {"XDG_CONFIG_HOME", (casa / ".config").string()},
        {"XDG_DATA_HOME", (casa / ".local/share").string()},
        {"XDG_CACHE_HOME", (casa / ".cache").string()}};
    if (xvfb) envWine["DISPLAY"] = display;
    bool wineAvviato = false;
    // The prefix is made once the queues exist, so that Wine lists them as printers; one Wine
    // server for all that runs under it.
    const auto avviaWine = [&] {
        if (wineAvviato) return;
        wineAvviato = true;
        fs::create_directories(casa);
        fs::create_directories(banco.base() / "wine");
        // Wine's own chatter while it makes the prefix is not the table's.
        attendi(lancia({"wineserver", "-p"}, envWine, false, false, true).pid);
        attendi(lancia({"wineboot", "-i"}, envWine, false, false, true).pid);
    };
    // Nothing of Wine's runs while the other rows are timed.
    const auto fermaWine = [&] {
        if (!wineAvviato) return;
        wineAvviato = false;
        attendi(lancia({"wineserver", "-k"}, envWine, false, false, true).pid);
    };
    if (riga("win")) {
        if (win.empty()) {
            stampaRiga("byte-for-byte 10 MiB, Windows build under Wine (not run: no --win)", {},
                       "the Linux build", {});
        } else {
            avviaWine();
            banco.rigaWindows("byte-for-byte 10 MiB, Windows build under Wine", win, 10 * MiB, envWine);
            fermaWine();
        }
    }
    if (riga("avvio") && !avvio.empty())
        banco.rigaAvvio("start-up to first paint, 2 queues", avvio, dialogo, envAvvio, velmarin);
    if (riga("comandi") && !velmarin.empty()) {
        banco.rigaComando(velmarin, "--version");
        banco.rigaComando(velmarin, "stampanti");
    }

    if (riga("tabella-200") || riga("avvio-200")) {
        banco.portaLeCodeA(200);
        banco.nuovaFinestra();
        if (riga("tabella-200")) banco.rigaTabella("character table, 200 queues");
        if (riga("avvio-200") && !avvio.empty())
            banco.rigaAvvio("start-up to first paint, 200 queues", avvio, dialogo, envAvvio,
                            velmarin);
    }

    // The classification pass of each build: its own rows, in GB/s, the ratio one of speeds.
    const bool righeClassifica = riga("classifica") && !classifica.empty();
    const bool righeClassificaWin = riga("classifica-win") && !classificaWin.empty();
    if (righeClassifica || righeClassificaWin)
        std::cout << "\nThe classification pass over a file in the system's cache, against a plain SSE2 "
                     "CR/LF scan (the ratio: our speed over the scan's).\n\n"
                  << "| Job | Velmarin min / median / max | Peer | Peer min / median / max | Ratio |\n"
                  << "|---|---|---|---|---|" << std::endl;
    const auto classificazione = [&](std::vector<std::string> comando,
                                     const std::map<std::string, std::string>& env) {
        comando.insert(comando.end(), {"--ripetizioni", std::to_string(ripetizioni)});
        const Figlio f = lancia(comando, env, false, true, true);
        while (const auto r = rigaDa(f.uscita)) std::cout << *r << std::endl;
        close(f.uscita);
        if (attendi(f.pid) != 0) muori(comando.front() + " failed");
    };
    if (righeClassifica) classificazione({classifica}, {});
    if (righeClassificaWin) {
        avviaWine();
        classificazione({"wine", classificaWin, "--etichetta", "Windows build under Wine"}, envWine);
    }
    fermaWine();

    if (xvfb) {
        kill(xvfb, SIGTERM);
        attendi(xvfb);
    }
    return 0;
}
