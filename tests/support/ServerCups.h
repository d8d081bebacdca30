// A private CUPS server for the tests: its own cupsd under a temporary folder, with virtual
// embossers whose bytes the test process receives over raw TCP, as a network embosser would.
// Clients find it through CUPS_SERVER; the user's and the machine's print setup are not touched.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace velmarin::test {

// A TCP port of 127.0.0.1 with nothing listening: a network embosser that is switched off.
int portaSenzaAscolto();

// A virtual embosser: listens on 127.0.0.1 (on `porta`, or any free port) and keeps the bytes
// of every connection. The CUPS socket backend opens one connection per job and closes it when
// the job has been sent.
class Ricevitore {
public:
    explicit Ricevitore(int porta = 0);
    ~Ricevitore();
    Ricevitore(const Ricevitore&) = delete;
    Ricevitore& operator=(const Ricevitore&) = delete;

    int porta() const { return porta_; }
    // Waits until at least n connections have been closed by the sender, at most for `entro`.
    bool attendiLavori(std::size_t n, std::chrono::milliseconds entro = std::chrono::seconds(20));
    // The bytes of each closed connection, in order of arrival.
    std::vector<std::string> lavori() const;
    // Bytes of connections still open (a job being sent, or cut off mid-way).
    std::string inCorso() const;
    void svuota();

private:
    void ciclo();

    int ascolto_ = -1;
    int sveglia_[2] = {-1, -1};
    int porta_ = 0;
    std::thread filo_;
    mutable std::mutex m_;
    std::condition_variable cambiato_;
    std::vector<std::string> lavori_;
    std::map<int, std::string> aperte_;
};

// An embosser that hangs: it takes every connection on 127.0.0.1 and never reads a byte.
class DispositivoSordo {
public:
    DispositivoSordo();
    ~DispositivoSordo();
    DispositivoSordo(const DispositivoSordo&) = delete;
    DispositivoSordo& operator=(const DispositivoSordo&) = delete;
    int porta() const { return porta_; }

private:
    int ascolto_ = -1;
    int sveglia_[2] = {-1, -1};
    int porta_ = 0;
    std::thread filo_;
    std::vector<int> prese_;
};

// An IPP printer on loopback (ippeveprinter, of cups-ipp-utils) that accepts the document formats
// given and keeps every document it accepts. It needs a D-Bus system bus even with DNS-SD off: it
// gets a private one. Stopped with this object.
class StampanteIpp {
public:
    explicit StampanteIpp(const std::string& formati);
    ~StampanteIpp();
    StampanteIpp(const StampanteIpp&) = delete;
    StampanteIpp& operator=(const StampanteIpp&) = delete;

    bool attiva() const { return motivo_.empty(); }
    // Why it is not running; `mancaQualcosa` when a program or the IPv6 loopback is missing here.
    const std::string& motivo() const { return motivo_; }
    bool mancaQualcosa() const { return manca_; }
    std::string uri() const;
    // The documents received, in the order of their jobs, once there are at least n (at most
    // after `entro`).
    std::vector<std::string> documenti(std::size_t n,
                                       std::chrono::milliseconds entro = std::chrono::seconds(20));

private:
    std::string cartella_, motivo_;
    bool manca_ = false;
    int porta_ = 0;
    pid_t bus_ = -1, stampante_ = -1;
};

// A job as the server lists it.
struct LavoroServer {
    int id = 0;
    std::string stampante;
    std::string titolo;
    std::string stato;  // "pending", "held", "processing", "stopped", "canceled", "aborted", "completed"
};

class ServerCups {
public:
    // The test binary's one server, started at first use and stopped when the process ends;
    // nullptr when it cannot run here (motivoAssenza() says why). Call it before any other
    // libcups use: it sets CUPS_SERVER, HOME and unsets LPDEST and PRINTER for this process.
    static ServerCups* condiviso();
    static const std::string& motivoAssenza();
    // True when the reason is that CUPS is not installed (a skip); otherwise it is a failure.
    static bool nonInstallato();

    ~ServerCups();

    // The value of CUPS_SERVER that reaches this server (its unix socket).
    const std::string& indirizzo() const { return socket_; }
    int portaTcp() const { return porta_; }
    const std::string& cartella() const { return base_; }
    bool attivo() const { return pid_ > 0; }

    // A raw queue (no driver) named nome on a new virtual embosser; accepting and enabled.
    Ricevitore& aggiungiStampante(const std::string& nome);
    // A queue on any device, raw or with the model given to lpadmin -m ("everywhere").
    void aggiungiCoda(const std::string& nome, const std::string& uri, const std::string& modello = "");
    // A queue whose device fails its jobs (nothing listens on `porta`, and the backend gives up
    // after a second) and whose error policy stops the printer: the first job stops the queue,
    // as a device fault does.
    void aggiungiCodaCheSiFerma(const std::string& nome, int porta);
    void rimuoviStampante(const std::string& nome);
    void impostaPredefinita(const std::string& nome);
    void sospendi(const std::string& nome);  // cupsdisable: jobs are accepted and held
    void riprendi(const std::string& nome);  // cupsenable
    void rifiuta(const std::string& nome);   // cupsreject: new jobs are refused
    void accetta(const std::string& nome);   // cupsaccept

    // SIGKILL to cupsd, as a crash would; riavvia() starts it again on the same state.
    void uccidi();
    bool riavvia();

    // Jobs that are not finished: pending, held, processing or stopped.
    std::vector<LavoroServer> lavoriNonCompletati();
    std::vector<LavoroServer> tuttiILavori();

    // Back to a running server with no printers and no jobs, for the next test.
    void azzera();

    // Runs one of the CUPS command-line tools against this server; false when it failed.
    bool comando(const std::vector<std::string>& argomenti, std::string* uscita = nullptr);
    // The tail of cupsd's error log, for failure messages.
    std::string registro() const;

private:
    ServerCups() = default;
    bool avvia(std::string& motivo);
    bool avviaDemone(std::string& motivo);
    void ferma();
    std::vector<LavoroServer> lavori(bool soloAttivi);

    std::string base_, socket_, conf_, fileConf_, strumenti_;
    int porta_ = 0;
    pid_t pid_ = -1;
    std::map<std::string, std::unique_ptr<Ricevitore>> stampanti_;
};

// A print server that takes every connection and never answers: a unix socket of the test's own
// that listens and is never read. While it lives, libcups clients of this process talk to it;
// the shared server is theirs again when it ends.
class ServerMuto {
public:
    ServerMuto();
    ~ServerMuto();
    ServerMuto(const ServerMuto&) = delete;
    ServerMuto& operator=(const ServerMuto&) = delete;
    // The value of CUPS_SERVER that reaches it, for another process.
    std::string indirizzo() const { return cartella_ + "/cups.sock"; }

private:
    std::string cartella_;
    int ascolto_ = -1;
};

// A test fixture over the shared server: skips with the reason when there is none, and starts
// each test on a clean server.
class ConServerCups : public ::testing::Test {
protected:
    void SetUp() override;
    ServerCups* server = nullptr;
};

}  // namespace velmarin::test

// In a test body: `VELMARIN_SERVER_CUPS(s);` gives the server, skips the test when CUPS is not
// installed, and fails it when the server would not start.
// In a test body: `VELMARIN_STAMPANTE_IPP(s, "formats");` gives a running IPP printer, skips the
// test when something it needs is missing here, and fails it otherwise.
#define VELMARIN_STAMPANTE_IPP(var, formati)                                          \
    ::velmarin::test::StampanteIpp var{formati};                                      \
    if (!var.attiva() && var.mancaQualcosa())                                         \
        GTEST_SKIP() << var.motivo();                                                 \
    else if (!var.attiva())                                                           \
        GTEST_FAIL() << "the IPP printer did not start: " << var.motivo()

#define VELMARIN_SERVER_CUPS(var)                                                    \
    ::velmarin::test::ServerCups* var = ::velmarin::test::ServerCups::condiviso();  \
    if (!var && ::velmarin::test::ServerCups::nonInstallato())                       \
        GTEST_SKIP() << ::velmarin::test::ServerCups::motivoAssenza();               \
    else if (!var)                                                                   \
        GTEST_FAIL() << "the private print server did not start: "                  \
                     << ::velmarin::test::ServerCups::motivoAssenza()
