#include "TerminaleSistema.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <utility>

#include "FilePiattaforma.h"

#ifdef _WIN32
#include <windows.h>

#include <string>

#include "TestoPiattaforma.h"
#else
#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace velmarin {

namespace {

std::atomic<int> gSegnale{0};

#ifdef _WIN32

BOOL WINAPI allInterruzione(DWORD evento) {
    switch (evento) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        gSegnale = SIGINT;
        return TRUE;
    default:
        return FALSE;
    }
}

bool valida(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }

bool console(HANDLE h) {
    DWORD modo = 0;
    return valida(h) && GetConsoleMode(h, &modo);
}

// Started with no console and no streams at all (a shortcut, the Run box), the process writes
// to boxes: what it would have written waits here for the next question, or for the end.
std::string gPerIBox;

void mostraRaccolto(UINT tipo, const wchar_t* titolo, bool& ok) {
    std::string testo = gPerIBox;
    gPerIBox.clear();
    while (!testo.empty() && testo.back() == '\n') testo.pop_back();
    if (testo.empty() && tipo == MB_OK) return;
    ok = MessageBoxW(nullptr, Utf8InUtf16(testo).c_str(), titolo,
                     tipo | MB_SETFOREGROUND | MB_TASKMODAL) == IDOK;
}

// Empty, or why the stream did not take the text.
std::string scrivi(DWORD quale, const std::string& testo) {
    HANDLE h = GetStdHandle(quale);
    if (testo.empty()) return {};
    if (!valida(h)) {
        if (!valida(GetStdHandle(STD_OUTPUT_HANDLE)) && !valida(GetStdHandle(STD_ERROR_HANDLE)))
            gPerIBox += testo;
        return {};
    }
    if (console(h)) {
        // The console takes the characters themselves, whatever its code page.
        const std::wstring w = Utf8InUtf16(testo);
        DWORD scritti = 0;
        WriteConsoleW(h, w.data(), static_cast<DWORD>(w.size()), &scritti, nullptr);
        return {};
    }
    // A file or a pipe gets UTF-8.
    std::size_t fatto = 0;
    while (fatto < testo.size()) {
        DWORD scritti = 0;
        if (!WriteFile(h, testo.data() + fatto, static_cast<DWORD>(testo.size() - fatto), &scritti,
                       nullptr) ||
            scritti == 0) {
            const DWORD errore = GetLastError();
            return MotivoErrore(errore ? errore : ERROR_WRITE_FAULT);
        }
        fatto += scritti;
    }
    return {};
}

#else

void allInterruzione(int segnale) { gSegnale = segnale; }

const int kSegnali[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrima[3];

// Empty, or why the stream did not take the text.
std::string scrivi(int fd, const std::string& testo) {
    std::size_t fatto = 0;
    while (fatto < testo.size()) {
        const ssize_t n = write(fd, testo.data() + fatto, testo.size() - fatto);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? MotivoUltimoErrore() : MotivoErrore(EIO);
        fatto += static_cast<std::size_t>(n);
    }
    return {};
}

// Waits for a byte of standard input, listening for Ctrl+C meanwhile: 1 a byte, 0 the end, -1
// interrupted or failed. `entro` < 0 waits for ever; a timeout gives -2.
int leggiByte(unsigned char& c, int entro = -1) {
    for (int atteso = 0;;) {
        if (gSegnale) return -1;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int passo = entro >= 0 ? std::min(100, entro - atteso) : 100;
        const int r = poll(&p, 1, passo);
        if (r < 0 && errno != EINTR) return -1;
        if (r <= 0) {
            atteso += passo;
            if (entro >= 0 && atteso >= entro) return -2;
            continue;
        }
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? -1 : static_cast<int>(n);
    }
}

#endif

// From a pipe or a file: an empty line is OK, any other line or the end of the input is not.
template <class Leggi>
bool confermaDaRiga(Leggi leggi) {
    std::string riga;
    for (;;) {
        unsigned char c = 0;
        if (leggi(c) != 1) return false;
        if (c == '\n') break;
        riga += static_cast<char>(c);
    }
    if (!riga.empty() && riga.back() == '\r') riga.pop_back();
    return riga.empty();
}

// A line, up to its LF (a CR before it dropped); nullopt when the input ends before any byte
// of it, or the reading fails or is interrupted. A line is bounded: the rest of a longer one is
// read and dropped.
template <class Leggi>
std::optional<std::string> rigaDa(Leggi leggi) {
    std::string riga;
    bool letto = false;
    for (;;) {
        unsigned char c = 0;
        const int r = leggi(c);
        if (r == 1) letto = true;
        if (r != 1 || c == '\n') break;
        if (riga.size() < 4096) riga += static_cast<char>(c);
    }
    if (!letto || gSegnale) return std::nullopt;
    if (!riga.empty() && riga.back() == '\r') riga.pop_back();
    return riga;
}

}  // namespace

TerminaleSistema::TerminaleSistema() {
    gSegnale = 0;
#ifdef _WIN32
    SetConsoleCtrlHandler(allInterruzione, TRUE);
#else
    struct sigaction a {};
    a.sa_handler = allInterruzione;
    sigemptyset(&a.sa_mask);
    // The print system's calls go on after the signal; the work stops at its next step.
    a.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) sigaction(kSegnali[i], &a, &gPrima[i]);
#endif
}

TerminaleSistema::~TerminaleSistema() {
#ifdef _WIN32
    bool ok = false;
    mostraRaccolto(MB_OK, L"Velmarin", ok);
    SetConsoleCtrlHandler(allInterruzione, FALSE);
#else
    for (int i = 0; i < 3; ++i) sigaction(kSegnali[i], &gPrima[i], nullptr);
#endif
}

bool TerminaleSistema::interrotto() const { return gSegnale != 0; }

std::string TerminaleSistema::conNome(const std::string& testo) {
    std::string s;
    s.reserve(testo.size() + 16);
    for (char c : testo) {
        if (aCapo_) s += c == '\n' ? "velmarin:" : "velmarin: ";
        s += c;
        aCapo_ = c == '\n';
    }
    return s;
}

#ifdef _WIN32

void TerminaleSistema::scriviUscita(const std::string& testo) {
    std::string perche = scrivi(STD_OUTPUT_HANDLE, testo);
    if (erroreUscita_.empty()) erroreUscita_ = std::move(perche);
}
void TerminaleSistema::scriviErrore(const std::string& testo) {
    (void)scrivi(STD_ERROR_HANDLE, valida(GetStdHandle(STD_ERROR_HANDLE)) ? conNome(testo) : testo);
}
bool TerminaleSistema::erroreInterattivo() const { return console(GetStdHandle(STD_ERROR_HANDLE)); }

bool TerminaleSistema::conferma() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (!gPerIBox.empty() || (!valida(in) && !valida(GetStdHandle(STD_ERROR_HANDLE)))) {
        // No one at a console to answer: the question as a box, OK and Annulla.
        bool ok = false;
        mostraRaccolto(MB_OKCANCEL, L"Avviso", ok);
        return ok;
    }
    if (!valida(in)) return false;
    if (!console(in)) {
        return confermaDaRiga([in](unsigned char& c) {
            DWORD letti = 0;
            return ReadFile(in, &c, 1, &letti, nullptr) && letti == 1 && !gSegnale ? 1 : 0;
        });
    }
    // Keys pressed before the question do not answer it.
    FlushConsoleInputBuffer(in);
    for (;;) {
        if (gSegnale) return false;
        if (WaitForSingleObject(in, 100) != WAIT_OBJECT_0) continue;
        INPUT_RECORD r{};
        DWORD letti = 0;
        if (!ReadConsoleInputW(in, &r, 1, &letti)) return false;
        if (letti == 0 || r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) continue;
        const WORD tasto = r.Event.KeyEvent.wVirtualKeyCode;
        const wchar_t c = r.Event.KeyEvent.uChar.UnicodeChar;
        if (tasto == VK_RETURN) return true;
        if (tasto == VK_ESCAPE || c == L'n' || c == L'N' || c == 26 /* Ctrl+Z */) return false;
    }
}

std::optional<std::string> TerminaleSistema::leggiRiga() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (!valida(in)) return std::nullopt;
    return rigaDa([in](unsigned char& c) {
        DWORD letti = 0;
        return ReadFile(in, &c, 1, &letti, nullptr) && letti == 1 && !gSegnale ? 1 : 0;
    });
}

void TerminaleSistema::terminaSeInterrotto() {}

#else

void TerminaleSistema::scriviUscita(const std::string& testo) {
    std::string perche = scrivi(STDOUT_FILENO, testo);
    if (erroreUscita_.empty()) erroreUscita_ = std::move(perche);
}
void TerminaleSistema::scriviErrore(const std::string& testo) {
    (void)scrivi(STDERR_FILENO, conNome(testo));
}
bool TerminaleSistema::erroreInterattivo() const { return isatty(STDERR_FILENO) == 1; }

bool TerminaleSistema::conferma() {
    termios prima{};
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &prima) != 0)
        return confermaDaRiga([](unsigned char& c) { return leggiByte(c); });

    // One key, not a line, and no echo: Enter or Esc answer as they are pressed. Ctrl+C still
    // interrupts. Keys typed before the question are dropped.
    termios tasti = prima;
    tasti.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    tasti.c_cc[VMIN] = 1;
    tasti.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &tasti);
    bool ok = false;
    for (;;) {
        unsigned char c = 0;
        if (leggiByte(c) != 1) break;
        if (c == '\r' || c == '\n') {
            ok = true;
            break;
        }
        if (c == 'n' || c == 'N' || c == 4 /* Ctrl+D */) break;
        if (c == 27) {
            // Esc alone cancels; Esc that begins a key's sequence (an arrow) is that key.
            unsigned char dopo = 0;
            if (leggiByte(dopo, 50) == -2) break;
            while (leggiByte(dopo, 20) == 1) {
            }
        }
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &prima);
    return ok;
}

std::optional<std::string> TerminaleSistema::leggiRiga() {
    return rigaDa([](unsigned char& c) { return leggiByte(c); });
}

void TerminaleSistema::terminaSeInterrotto() {
    const int segnale = gSegnale;
    if (segnale == 0) return;
    for (int i = 0; i < 3; ++i) sigaction(kSegnali[i], &gPrima[i], nullptr);
    std::signal(segnale, SIG_DFL);
    std::raise(segnale);
}

#endif

}  // namespace velmarin
