#include "ServerCups.h"
#include "LeggiFile.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cups/cups.h>

namespace velmarin::test {

namespace {

using Orologio = std::chrono::steady_clock;

// ---- Ricevitore helpers

int portaLibera() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t l = sizeof a;
    int p = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l) == 0)
        p = ntohs(a.sin_port);
    ::close(s);
    return p;
}

// ---- processes

std::string cerca(const std::string& nome) {
    for (const char* d : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
        std::string p = std::string(d) + nome;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    if (const char* path = std::getenv("PATH")) {
        std::stringstream ss(path);
        std::string dir;
        while (std::getline(ss, dir, ':')) {
            std::string p = dir + "/" + nome;
            if (!dir.empty() && ::access(p.c_str(), X_OK) == 0) return p;
        }
    }
    return {};
}

std::vector<char*> argv(const std::vector<std::string>& a) {
    std::vector<char*> v;
    for (const auto& s : a) v.push_back(const_cast<char*>(s.c_str()));
    v.push_back(nullptr);
    return v;
}

// Runs a program to its end; its stdout and stderr go to *uscita.
int esegui(const std::vector<std::string>& a, std::string* uscita) {
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) return -1;
    // Built before the fork: the child of a process with threads must not allocate (another
    // thread may have held the allocator's lock at the fork, as the sanitizers' allocator showed).
    auto v = argv(a);
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::dup2(tubo[1], 1);
        ::dup2(tubo[1], 2);
        int nul = ::open("/dev/null", O_RDONLY);
        if (nul >= 0) ::dup2(nul, 0);
        ::execv(v[0], v.data());
        ::_exit(127);
    }
    ::close(tubo[1]);
    std::string testo;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(tubo[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        testo.append(buf, static_cast<std::size_t>(n));
    }
    ::close(tubo[0]);
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    if (uscita) *uscita = testo;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

bool scriviFile(const std::string& percorso, const std::string& testo) {
    std::ofstream f(percorso, std::ios::binary | std::ios::trunc);
    f << testo;
    return static_cast<bool>(f);
}

bool puoConnettersi(const std::string& percorso) {
    int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, percorso.c_str(), sizeof a.sun_path - 1);
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

const char* nomeStato(ipp_jstate_t s) {
    switch (s) {
        case IPP_JSTATE_PENDING: return "pending";
        case IPP_JSTATE_HELD: return "held";
        case IPP_JSTATE_PROCESSING: return "processing";
        case IPP_JSTATE_STOPPED: return "stopped";
        case IPP_JSTATE_CANCELED: return "canceled";
        case IPP_JSTATE_ABORTED: return "aborted";
        case IPP_JSTATE_COMPLETED: return "completed";
    }
    return "?";
}

std::unique_ptr<ServerCups>& unico() {
    static std::unique_ptr<ServerCups> s;
    return s;
}

std::string& motivo() {
    static std::string m;
    return m;
}

bool& mancante() {
    static bool m = false;
    return m;
}

}  // namespace

// ---------------------------------------------------------------------------------- Ricevitore

int portaSenzaAscolto() { return portaLibera(); }

Ricevitore::Ricevitore(int porta) {
    ascolto_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int uno = 1;
    ::setsockopt(ascolto_, SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(porta));
    socklen_t l = sizeof a;
    if (::bind(ascolto_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(ascolto_, 16) != 0 ||
        ::getsockname(ascolto_, reinterpret_cast<sockaddr*>(&a), &l) != 0)
        throw std::runtime_error(std::string("listener: ") + std::strerror(errno));
    porta_ = ntohs(a.sin_port);
    if (::pipe2(sveglia_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    filo_ = std::thread([this] { ciclo(); });
}

Ricevitore::~Ricevitore() {
    char c = 0;
    (void)!::write(sveglia_[1], &c, 1);
    if (filo_.joinable()) filo_.join();
    for (auto& [fd, _] : aperte_) ::close(fd);
    ::close(ascolto_);
    ::close(sveglia_[0]);
    ::close(sveglia_[1]);
}

void Ricevitore::ciclo() {
    std::vector<char> buf(65536);
    for (;;) {
        std::vector<pollfd> fds{{sveglia_[0], POLLIN, 0}, {ascolto_, POLLIN, 0}};
        {
            std::lock_guard g(m_);
            for (auto& [fd, _] : aperte_) fds.push_back({fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) return;
        if (fds[1].revents & POLLIN) {
            int c = ::accept4(ascolto_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                std::lock_guard g(m_);
                aperte_[c];
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            ssize_t n = ::read(fds[i].fd, buf.data(), buf.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            std::lock_guard g(m_);
            if (n > 0) {
                aperte_[fds[i].fd].append(buf.data(), static_cast<std::size_t>(n));
            } else {
                // End of the job: the sender closed its side.
                lavori_.push_back(std::move(aperte_[fds[i].fd]));
                aperte_.erase(fds[i].fd);
                ::close(fds[i].fd);
                cambiato_.notify_all();
            }
        }
    }
}

bool Ricevitore::attendiLavori(std::size_t n, std::chrono::milliseconds entro) {
    std::unique_lock g(m_);
    return cambiato_.wait_for(g, entro, [&] { return lavori_.size() >= n; });
}

std::vector<std::string> Ricevitore::lavori() const {
    std::lock_guard g(m_);
    return lavori_;
}

std::string Ricevitore::inCorso() const {
    std::lock_guard g(m_);
    std::string s;
    for (const auto& [_, d] : aperte_) s += d;
    return s;
}

void Ricevitore::svuota() {
    std::lock_guard g(m_);
    lavori_.clear();
}

// ---------------------------------------------------------------------------- DispositivoSordo

DispositivoSordo::DispositivoSordo() {
    ascolto_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    if (::bind(ascolto_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(ascolto_, 16) != 0 ||
        ::getsockname(ascolto_, reinterpret_cast<sockaddr*>(&a), &l) != 0 ||
        ::pipe2(sveglia_, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("deaf device: ") + std::strerror(errno));
    porta_ = ntohs(a.sin_port);
    filo_ = std::thread([this] {
        for (;;) {
            pollfd fds[2] = {{sveglia_[0], POLLIN, 0}, {ascolto_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[0].revents) return;
            if (fds[1].revents & POLLIN) {
                const int c = ::accept4(ascolto_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) prese_.push_back(c);  // kept open, never read
            }
        }
    });
}

DispositivoSordo::~DispositivoSordo() {
    char c = 0;
    (void)!::write(sveglia_[1], &c, 1);
    if (filo_.joinable()) filo_.join();
    for (int fd : prese_) ::close(fd);
    ::close(ascolto_);
    ::close(sveglia_[0]);
    ::close(sveglia_[1]);
}

// -------------------------------------------------------------------------------- StampanteIpp

namespace {

// Starts a program in the background, its output to `registro`, ended with the test process.
// `ambiente` holds NAME=value entries that replace those of this process.
pid_t avviaInDisparte(const std::vector<std::string>& a, const std::string& registro,
                      const std::vector<std::string>& ambiente) {
    // Everything the child needs is made before the fork: the test process has threads.
    std::vector<std::string> voci = ambiente;
    for (char** e = environ; *e; ++e) {
        const std::string voce = *e;
        const std::string nome = voce.substr(0, voce.find('=') + 1);
        bool sostituita = false;
        for (const auto& nuova : ambiente) sostituita = sostituita || nuova.rfind(nome, 0) == 0;
        if (!sostituita) voci.push_back(voce);
    }
    auto v = argv(a);
    auto envp = argv(voci);
    const int out = ::open(registro.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int nul = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::setsid();
        if (nul >= 0) ::dup2(nul, 0);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execve(v[0], v.data(), envp.data());
        ::_exit(127);
    }
    if (out >= 0) ::close(out);
    if (nul >= 0) ::close(nul);
    return pid;
}

// SIGTERM, then SIGKILL after 5 s; the process is waited for either way.
void fermaProcesso(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int st = 0;
    const auto limite = Orologio::now() + std::chrono::seconds(5);
    while (::waitpid(pid, &st, WNOHANG) == 0) {
        if (Orologio::now() > limite) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid = -1;
}

bool accettaTcp(int porta) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(porta));
    const bool ok = s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (s >= 0) ::close(s);
    return ok;
}

// Waits until `pronto` holds or the process has ended, for 10 s at most.
bool attendiAvvio(pid_t pid, const std::function<bool()>& pronto) {
    const auto limite = Orologio::now() + std::chrono::seconds(10);
    while (Orologio::now() < limite) {
        if (pronto()) return true;
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

StampanteIpp::StampanteIpp(const std::string& formati) {
    const std::string programma = cerca("ippeveprinter");
    const std::string bus = cerca("dbus-daemon");
    const std::string vero = cerca("true");
    if (programma.empty() || bus.empty() || vero.empty()) {
        manca_ = true;
        motivo_ = "ippeveprinter (cups-ipp-utils) or dbus-daemon is not installed: no IPP printer "
                  "for this test";
        return;
    }
    std::string modello = "/tmp/velmarin-ipp-XXXXXX";
    if (!::mkdtemp(modello.data())) {
        motivo_ = std::string("cannot create the IPP printer's folder: ") + std::strerror(errno);
        return;
    }
    cartella_ = modello;
    ::chmod(cartella_.c_str(), 0755);
    ::mkdir((cartella_ + "/spool").c_str(), 0755);
    const std::string indirizzoBus = "unix:path=" + cartella_ + "/bus";
    bus_ = avviaInDisparte({bus, "--session", "--nofork", "--address=" + indirizzoBus},
                           cartella_ + "/bus.log", {});
    if (!attendiAvvio(bus_, [&] { return puoConnettersi(cartella_ + "/bus"); })) {
        motivo_ = "the IPP printer's private D-Bus did not start: " + leggiFile(cartella_ + "/bus.log");
        return;
    }
    porta_ = portaLibera();
    // Each job is "printed" by a command that does nothing, so that it completes at once; -k
    // keeps the document as it came.
    stampante_ = avviaInDisparte(
        {programma, "-r", "off", "-n", "localhost", "-p", std::to_string(porta_), "-d",
         cartella_ + "/spool", "-k", "-c", vero, "-f", formati, "Velmarin IPP " + std::to_string(porta_)},
        cartella_ + "/stampante.log",
        {"DBUS_SYSTEM_BUS_ADDRESS=" + indirizzoBus, "HOME=" + cartella_});
    if (!attendiAvvio(stampante_, [&] { return accettaTcp(porta_); })) {
        const std::string registro = leggiFile(cartella_ + "/stampante.log");
        // It listens on ::1 too, and will not start without it.
        manca_ = registro.find("IPv6") != std::string::npos;
        motivo_ = (manca_ ? "no IPv6 loopback here, which ippeveprinter needs: " : "ippeveprinter: ") +
                  registro;
    }
}

StampanteIpp::~StampanteIpp() {
    fermaProcesso(stampante_);
    fermaProcesso(bus_);
    if (!cartella_.empty()) {
        std::string uscita;
        esegui({cerca("rm"), "-rf", cartella_}, &uscita);
    }
}

std::string StampanteIpp::uri() const {
    return "ipp://127.0.0.1:" + std::to_string(porta_) + "/ipp/print";
}

std::vector<std::string> StampanteIpp::documenti(std::size_t n, std::chrono::milliseconds entro) {
    // Kept as "<job>-<name>.dat".
    std::map<long, std::string> perLavoro;
    const auto limite = Orologio::now() + entro;
    for (;;) {
        perLavoro.clear();
        if (DIR* d = ::opendir((cartella_ + "/spool").c_str())) {
            while (const dirent* voce = ::readdir(d)) {
                const std::string nome = voce->d_name;
                if (nome.size() > 4 && nome.compare(nome.size() - 4, 4, ".dat") == 0)
                    perLavoro[std::strtol(nome.c_str(), nullptr, 10)] = nome;
            }
            ::closedir(d);
        }
        if (perLavoro.size() >= n || Orologio::now() > limite) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<std::string> r;
    for (const auto& [_, nome] : perLavoro) r.push_back(leggiFile(cartella_ + "/spool/" + nome));
    return r;
}

// ---------------------------------------------------------------------------------- ServerCups

ServerCups* ServerCups::condiviso() {
    static bool provato = false;
    if (!provato) {
        provato = true;
        std::unique_ptr<ServerCups> s(new ServerCups);
        if (s->avvia(motivo())) {
            unico() = std::move(s);
            // Static destruction stops it; a crash of this process stops it through the
            // parent-death signal set in the child.
            std::atexit([] { unico().reset(); });
        }
    }
    return unico().get();
}

const std::string& ServerCups::motivoAssenza() { return motivo(); }
bool ServerCups::nonInstallato() { return mancante(); }

ServerCups::~ServerCups() {
    ferma();
    stampanti_.clear();
    if (!base_.empty()) {
        std::string uscita;
        esegui({cerca("rm"), "-rf", base_}, &uscita);
    }
}

bool ServerCups::avvia(std::string& motivo) {
    const std::string cupsd = cerca("cupsd");
    strumenti_ = cerca("lpadmin");
    if (cupsd.empty() || strumenti_.empty()) {
        motivo = "cupsd or lpadmin is not installed: no private print server for this test";
        mancante() = true;
        return false;
    }
    strumenti_ = strumenti_.substr(0, strumenti_.rfind('/') + 1);

    const char* tmp = std::getenv("TMPDIR");
    std::string modello = (tmp && *tmp == '/') ? tmp : "/tmp";
    modello += "/velmarin-cups-XXXXXX";
    std::vector<char> t(modello.begin(), modello.end());
    t.push_back('\0');
    if (!::mkdtemp(t.data())) {
        motivo = std::string("cannot create the server's folder: ") + std::strerror(errno);
        return false;
    }
    base_ = t.data();
    // cupsd drops to its own user for some work: the folder must be reachable by it.
    ::chmod(base_.c_str(), 0755);
    for (const char* d : {"/conf", "/spool", "/spool/tmp", "/log", "/state", "/cache", "/home"})
        ::mkdir((base_ + d).c_str(), 0755);

    std::string utente, gruppo;
    if (::geteuid() == 0) {
        utente = "lp";
        gruppo = "lp";
        // As root cupsd writes the spool as root:lp and runs backends as lp.
        if (const group* g = ::getgrnam("lp")) {
            ::chown((base_ + "/spool").c_str(), 0, g->gr_gid);
            ::chown((base_ + "/spool/tmp").c_str(), 0, g->gr_gid);
            ::chmod((base_ + "/spool/tmp").c_str(), 01770);
            ::chmod((base_ + "/spool").c_str(), 0710);
        }
    } else {
        const passwd* p = ::getpwuid(::geteuid());
        const group* g = ::getgrgid(::getegid());
        if (!p || !g) {
            motivo = "cannot tell this user's name and group for cupsd";
            return false;
        }
        utente = p->pw_name;
        gruppo = g->gr_name;
    }

    porta_ = portaLibera();
    socket_ = base_ + "/cups.sock";
    conf_ = base_ + "/conf/cupsd.conf";
    fileConf_ = base_ + "/conf/cups-files.conf";

    std::ostringstream files;
    files << "User " << utente << "\nGroup " << gruppo << "\n"
          << "ServerRoot " << base_ << "/conf\n"
          << "StateDir " << base_ << "/state\n"
          << "CacheDir " << base_ << "/cache\n"
          << "RequestRoot " << base_ << "/spool\n"
          << "TempDir " << base_ << "/spool/tmp\n"
          << "AccessLog " << base_ << "/log/access_log\n"
          << "ErrorLog " << base_ << "/log/error_log\n"
          << "PageLog " << base_ << "/log/page_log\n"
          << "Printcap " << base_ << "/printcap\n"
          << "FileDevice No\n";
    std::ostringstream conf;
    conf << "LogLevel info\n"
         << "Listen 127.0.0.1:" << porta_ << "\n"
         << "Listen " << socket_ << "\n"
         << "Browsing Off\nBrowseLocalProtocols none\nWebInterface No\n"
         << "DefaultAuthType None\n"
         // Printers and jobs reach the disk at once, so that a killed server comes back with them.
         << "DirtyCleanInterval 0\n"
         << "PreserveJobHistory Yes\nPreserveJobFiles No\nMaxJobs 0\n"
         // A device that fails aborts that job only, instead of stopping the queue for the next test.
         << "ErrorPolicy abort-job\n"
         << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         << "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
         << "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
         << "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    if (!scriviFile(fileConf_, files.str()) || !scriviFile(conf_, conf.str())) {
        motivo = "cannot write the server's configuration under " + base_;
        return false;
    }

    // Clients of this process (and the tools it runs) reach this server only, with no user
    // default printer from ~/.cups/lpoptions or the environment.
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    ::setenv("HOME", (base_ + "/home").c_str(), 1);
    ::unsetenv("LPDEST");
    ::unsetenv("PRINTER");
    ::cupsSetServer(nullptr);
    ::cupsSetServer(socket_.c_str());

    if (!avviaDemone(motivo)) return false;
    return true;
}

bool ServerCups::avviaDemone(std::string& motivo) {
    const std::string cupsd = cerca("cupsd");
    ::unlink(socket_.c_str());
    // Made before the fork: the test process has threads, and its child must not allocate.
    const std::string uscitaDemone = base_ + "/log/cupsd.out";
    const std::vector<std::string> a{cupsd, "-f", "-c", conf_, "-s", fileConf_};
    auto v = argv(a);
    pid_t pid = ::fork();
    if (pid < 0) {
        motivo = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The server goes with the test process, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::setsid();
        int nul = ::open("/dev/null", O_RDWR);
        if (nul >= 0) {
            ::dup2(nul, 0);
            ::dup2(nul, 1);
        }
        int err = ::open(uscitaDemone.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (err >= 0) ::dup2(err, 2);
        ::execv(v[0], v.data());
        ::_exit(127);
    }
    pid_ = pid;
    const auto limite = Orologio::now() + std::chrono::seconds(15);
    while (Orologio::now() < limite) {
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            motivo = "cupsd stopped at start-up: " + leggiFile(base_ + "/log/cupsd.out") + registro();
            return false;
        }
        if (puoConnettersi(socket_)) {
            ::cupsSetServer(nullptr);
            ::cupsSetServer(socket_.c_str());
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    motivo = "cupsd did not answer within 15 s: " + registro();
    ferma();
    return false;
}

void ServerCups::ferma() { fermaProcesso(pid_); }

void ServerCups::uccidi() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
}

bool ServerCups::riavvia() {
    if (attivo()) return true;
    std::string m;
    if (!avviaDemone(m)) {
        ADD_FAILURE() << "the private cupsd did not start again: " << m;
        return false;
    }
    return true;
}

bool ServerCups::comando(const std::vector<std::string>& argomenti, std::string* uscita) {
    std::vector<std::string> a = argomenti;
    if (a.empty()) return false;
    a[0] = strumenti_ + a[0];
    if (::access(a[0].c_str(), X_OK) != 0) a[0] = cerca(argomenti[0]);
    std::string testo;
    int rc = esegui(a, &testo);
    if (uscita) *uscita = testo;
    if (rc != 0) {
        std::string riga;
        for (const auto& s : argomenti) riga += s + " ";
        ADD_FAILURE() << riga << "failed (" << rc << "): " << testo;
    }
    return rc == 0;
}

Ricevitore& ServerCups::aggiungiStampante(const std::string& nome) {
    auto r = std::make_unique<Ricevitore>();
    const std::string uri = "socket://127.0.0.1:" + std::to_string(r->porta());
    comando({"lpadmin", "-p", nome, "-E", "-v", uri});
    auto& rif = *r;
    stampanti_[nome] = std::move(r);
    return rif;
}

void ServerCups::aggiungiCoda(const std::string& nome, const std::string& uri,
                              const std::string& modello) {
    std::vector<std::string> a{"lpadmin", "-p", nome, "-E", "-v", uri};
    if (!modello.empty()) a.insert(a.end(), {"-m", modello});
    comando(a);
    stampanti_[nome] = nullptr;
}

void ServerCups::aggiungiCodaCheSiFerma(const std::string& nome, int porta) {
    comando({"lpadmin", "-p", nome, "-E", "-v",
             "socket://127.0.0.1:" + std::to_string(porta) + "/?contimeout=1", "-o",
             "printer-error-policy=stop-printer"});
    stampanti_[nome] = nullptr;
}

void ServerCups::rimuoviStampante(const std::string& nome) {
    comando({"lpadmin", "-x", nome});
    stampanti_.erase(nome);
}

void ServerCups::impostaPredefinita(const std::string& nome) { comando({"lpadmin", "-d", nome}); }
void ServerCups::sospendi(const std::string& nome) { comando({"cupsdisable", nome}); }
void ServerCups::riprendi(const std::string& nome) { comando({"cupsenable", nome}); }
void ServerCups::rifiuta(const std::string& nome) { comando({"cupsreject", nome}); }
void ServerCups::accetta(const std::string& nome) { comando({"cupsaccept", nome}); }

std::vector<LavoroServer> ServerCups::lavori(bool soloAttivi) {
    std::vector<LavoroServer> r;
    http_t* http = ::httpConnect2(socket_.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                                  5000, nullptr);
    if (!http) {
        ADD_FAILURE() << "cannot reach the private cupsd to list its jobs";
        return r;
    }
    cups_job_t* jobs = nullptr;
    int n = ::cupsGetJobs2(http, &jobs, nullptr, 0,
                           soloAttivi ? CUPS_WHICHJOBS_ACTIVE : CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < n; ++i)
        r.push_back({jobs[i].id, jobs[i].dest ? jobs[i].dest : "",
                     jobs[i].title ? jobs[i].title : "", nomeStato(jobs[i].state)});
    ::cupsFreeJobs(n, jobs);
    ::httpClose(http);
    return r;
}

std::vector<LavoroServer> ServerCups::lavoriNonCompletati() { return lavori(true); }
std::vector<LavoroServer> ServerCups::tuttiILavori() { return lavori(false); }

void ServerCups::azzera() {
    if (!attivo()) riavvia();
    if (!stampanti_.empty()) {
        comando({"cancel", "-a", "-x"});
        std::vector<std::string> nomi;
        for (const auto& [nome, _] : stampanti_) nomi.push_back(nome);
        for (const auto& nome : nomi) rimuoviStampante(nome);
    }
    // Instances and defaults of the user's own, from lpoptions.
    ::unlink((base_ + "/home/.cups/lpoptions").c_str());
    // Forget connections of a server that was restarted or lost.
    ::cupsSetServer(nullptr);
    ::cupsSetServer(socket_.c_str());
}

std::string ServerCups::registro() const {
    std::string r = leggiFile(base_ + "/log/error_log");
    if (r.size() > 4000) r = r.substr(r.size() - 4000);
    return r;
}

// ---------------------------------------------------------------------------------- ServerMuto

ServerMuto::ServerMuto() {
    std::string modello = "/tmp/velmarin-muto-XXXXXX";
    std::vector<char> t(modello.begin(), modello.end());
    t.push_back('\0');
    if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
    cartella_ = t.data();
    const std::string percorso = cartella_ + "/cups.sock";
    ascolto_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, percorso.c_str(), sizeof a.sun_path - 1);
    // The kernel completes each connection from the backlog; nothing is ever read or answered.
    if (ascolto_ < 0 || ::bind(ascolto_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(ascolto_, 64) != 0)
        throw std::runtime_error(std::string("silent server: ") + std::strerror(errno));
    ::cupsSetServer(percorso.c_str());
}

ServerMuto::~ServerMuto() {
    ::close(ascolto_);
    ::unlink((cartella_ + "/cups.sock").c_str());
    ::rmdir(cartella_.c_str());
    if (ServerCups* s = ServerCups::condiviso()) ::cupsSetServer(s->indirizzo().c_str());
}

void ConServerCups::SetUp() {
    server = ServerCups::condiviso();
    if (!server && ServerCups::nonInstallato()) GTEST_SKIP() << ServerCups::motivoAssenza();
    if (!server) GTEST_FAIL() << "the private print server did not start: " << ServerCups::motivoAssenza();
    server->azzera();
}

}  // namespace velmarin::test
