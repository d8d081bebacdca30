// The built program started as a user or a script starts it: arguments, a working folder, some
// environment of its own, its standard input from a text (or a terminal), and what it wrote to
// standard output and standard error. POSIX only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace velmarin::test {

struct Processo {
    std::vector<std::string> argomenti;  // argv[0] is the program
    std::string cartella;                // working folder; empty: the test's own
    std::map<std::string, std::string> ambiente;  // set (an empty value unsets)
    std::string ingresso;                // standard input, then its end
};

struct EsitoProcesso {
    int stato = -1;    // the exit status, or 128 + the signal that ended it
    int segnale = 0;   // the signal that ended it, 0 if it exited
    std::string uscita, errori;
};

namespace detail {

// What the child needs, made before the fork: the child of a process with threads must not
// allocate (another thread may have held the allocator's lock at the fork; the sanitizers'
// allocator then spins for ever).
struct Preparato {
    std::vector<std::string> voci;  // the environment, with the process's own changes
    std::vector<char*> argv, envp;
};

inline Preparato prepara(const Processo& p) {
    Preparato r;
    for (char** e = environ; *e; ++e) {
        const std::string voce = *e;
        if (!p.ambiente.count(voce.substr(0, voce.find('=')))) r.voci.push_back(voce);
    }
    for (const auto& [k, v] : p.ambiente)
        if (!v.empty()) r.voci.push_back(k + "=" + v);
    for (const auto& a : p.argomenti) r.argv.push_back(const_cast<char*>(a.c_str()));
    r.argv.push_back(nullptr);
    for (auto& v : r.voci) r.envp.push_back(v.data());
    r.envp.push_back(nullptr);
    return r;
}

[[noreturn]] inline void avvia(const Processo& p, Preparato& r) {
    // As from a shell: no signal blocked or ignored that the test process blocks or ignores.
    sigset_t nessuno;
    sigemptyset(&nessuno);
    sigprocmask(SIG_SETMASK, &nessuno, nullptr);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(s, SIG_DFL);
    if (!p.cartella.empty() && chdir(p.cartella.c_str()) != 0) _exit(127);
    execve(r.argv[0], r.argv.data(), r.envp.data());
    _exit(127);
}

inline EsitoProcesso attendi(pid_t pid) {
    EsitoProcesso e;
    int s = 0;
    while (waitpid(pid, &s, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(s)) e.stato = WEXITSTATUS(s);
    if (WIFSIGNALED(s)) {
        e.segnale = WTERMSIG(s);
        e.stato = 128 + e.segnale;
    }
    return e;
}

// Reads both pipes to their end, feeding the input meanwhile; `ogniGiro` runs between reads.
inline void scambia(int in, int out, int err, std::string ingresso, EsitoProcesso& e,
                    const std::function<void()>& ogniGiro) {
    std::size_t dato = 0;
    if (ingresso.empty()) {
        close(in);
        in = -1;
    }
    while (out >= 0 || err >= 0) {
        pollfd fds[3] = {{out, POLLIN, 0}, {err, POLLIN, 0}, {in, POLLOUT, 0}};
        poll(fds, 3, 20);
        if (ogniGiro) ogniGiro();
        for (int k = 0; k < 2; ++k) {
            int& fd = k == 0 ? out : err;
            if (fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) {
                close(fd);
                fd = -1;
            } else {
                (k == 0 ? e.uscita : e.errori).append(buf, static_cast<std::size_t>(n));
            }
        }
        if (in >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(in, ingresso.data() + dato, ingresso.size() - dato);
            if (n > 0) dato += static_cast<std::size_t>(n);
            if (n <= 0 || dato == ingresso.size()) {
                close(in);
                in = -1;
            }
        }
    }
    if (in >= 0) close(in);
}

}  // namespace detail

// Runs the program to its end. `ogniGiro(pid)` is called every few hundredths of a second while
// it runs (to send it a signal, say).
inline EsitoProcesso esegui(const Processo& p,
                            const std::function<void(pid_t)>& ogniGiro = nullptr) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return {};
    // A reader that went away must not kill the test.
    signal(SIGPIPE, SIG_IGN);
    detail::Preparato preparato = detail::prepara(p);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        detail::avvia(p, preparato);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    EsitoProcesso e;
    detail::scambia(in[1], out[0], err[0], p.ingresso, e,
                    ogniGiro ? std::function<void()>([&] { ogniGiro(pid); }) : nullptr);
    const EsitoProcesso fine = detail::attendi(pid);
    e.stato = fine.stato;
    e.segnale = fine.segnale;
    return e;
}

// Runs the program on a terminal of its own (a pseudo-terminal for standard input, output and
// error), pressing `tasti` once it has written `attesa`: each a key, its bytes written at once (an
// arrow is three). Whatever it writes comes in `uscita`.
inline EsitoProcesso eseguiSulTerminale(const Processo& p, const std::string& attesa,
                                        const std::vector<std::string>& tasti,
                                        std::chrono::seconds entro = std::chrono::seconds(20)) {
    int master = -1;
    detail::Preparato preparato = detail::prepara(p);
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return {};
    if (pid == 0) detail::avvia(p, preparato);
    EsitoProcesso e;
    bool scritti = false;
    const auto limite = std::chrono::steady_clock::now() + entro;
    for (;;) {
        pollfd f{master, POLLIN, 0};
        poll(&f, 1, 20);
        if (f.revents & POLLIN) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;  // the program closed the terminal: it has ended
            e.uscita.append(buf, static_cast<std::size_t>(n));
        } else if (f.revents & (POLLHUP | POLLERR)) {
            break;
        }
        if (!scritti && e.uscita.find(attesa) != std::string::npos) {
            // Give it the time to switch the terminal to single keys.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (const std::string& t : tasti) {
                (void)!write(master, t.data(), t.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            scritti = true;
        }
        if (std::chrono::steady_clock::now() > limite) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(master);
    const EsitoProcesso fine = detail::attendi(pid);
    e.stato = fine.stato;
    e.segnale = fine.segnale;
    return e;
}

}  // namespace velmarin::test
