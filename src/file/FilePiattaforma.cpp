#include "FilePiattaforma.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <ios>

#ifdef _WIN32
#include "TestoPiattaforma.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmarin {

const char* const kMotivoCartella = "al suo posto c'è una cartella";
const char* const kMotivoNonOrdinario =
    "non è un file ordinario, ma una pipe, un dispositivo o un socket";
const char* const kMotivoAccorciato = "il file si è accorciato mentre veniva letto";

#ifdef _WIN32

std::string MotivoErrore(unsigned long codice) {
    switch (codice) {
        case ERROR_ACCESS_DENIED: return "accesso negato";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return "il file è in uso da un altro programma";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "spazio su disco esaurito";
        case ERROR_WRITE_PROTECT: return "disco protetto da scrittura";
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME: return "percorso inesistente";
        default: return "errore di sistema " + std::to_string(codice);
    }
}
std::string MotivoUltimoErrore() { return MotivoErrore(GetLastError()); }

FileLettura::~FileLettura() { chiudi(); }

void FileLettura::chiudi() {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
}

bool FileLettura::aperto() const { return handle_ != nullptr; }

std::string FileLettura::apri(const std::string& percorso) {
    chiudi();
    const std::wstring nome = Utf8InUtf16(percorso);
    const DWORD attributi = GetFileAttributesW(nome.c_str());
    if (attributi != INVALID_FILE_ATTRIBUTES && (attributi & FILE_ATTRIBUTE_DIRECTORY))
        return motivo_ = kMotivoCartella;
    HANDLE h = CreateFileW(nome.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return motivo_ = MotivoUltimoErrore();
    // Device names (CON, COM1, NUL), pipes and consoles open as files do: only a disk file passes.
    LARGE_INTEGER lunghezza{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &lunghezza)) {
        CloseHandle(h);
        return motivo_ = kMotivoNonOrdinario;
    }
    handle_ = h;
    dimensione_ = static_cast<std::uintmax_t>(lunghezza.QuadPart);
    posizione_ = 0;
    motivo_.clear();
    return {};
}

std::ptrdiff_t FileLettura::leggi(char* dove, std::size_t n) {
    if (!handle_) return -1;
    if (soloDimensione_) {
        n = static_cast<std::size_t>(std::min<std::uintmax_t>(n, dimensione_ - posizione_));
        if (n == 0) return 0;
    }
    DWORD letti = 0;
    const DWORD chiesti = static_cast<DWORD>(n > 0x40000000u ? 0x40000000u : n);
    if (!ReadFile(handle_, dove, chiesti, &letti, nullptr)) {
        motivo_ = MotivoUltimoErrore();
        return -1;
    }
    return contati(static_cast<std::ptrdiff_t>(letti));
}

bool FileLettura::posiziona(std::uintmax_t da) {
    LARGE_INTEGER posizione{};
    posizione.QuadPart = static_cast<LONGLONG>(da);
    if (handle_ && SetFilePointerEx(handle_, posizione, nullptr, FILE_BEGIN)) return true;
    motivo_ = handle_ ? MotivoUltimoErrore() : "file non aperto";
    return false;
}

#else

std::string MotivoErrore(int codice) {
    switch (codice) {
        case EACCES:
        case EPERM: return "accesso negato";
        case ENOSPC:
        case EDQUOT: return "spazio su disco esaurito";
        case EROFS: return "disco in sola lettura";
        case EISDIR: return kMotivoCartella;
        case ENOENT:
        case ENOTDIR: return "percorso inesistente";
        case ELOOP: return "troppi collegamenti simbolici";
        case EIO: return "errore del disco";
        case ENAMETOOLONG: return "percorso troppo lungo";
        case EFBIG: return "il file supera la dimensione massima consentita";
        default: return "errore di sistema " + std::to_string(codice);
    }
}
std::string MotivoUltimoErrore() { return MotivoErrore(errno); }

FileLettura::~FileLettura() { chiudi(); }

void FileLettura::chiudi() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

bool FileLettura::aperto() const { return fd_ >= 0; }

namespace {
std::string motivoTipo(mode_t modo) {
    return S_ISDIR(modo) ? kMotivoCartella : S_ISREG(modo) ? "" : kMotivoNonOrdinario;
}
}  // namespace

std::string FileLettura::apri(const std::string& percorso) {
    chiudi();
    // Judged before opening: opening a device may act on it (a serial line, a tape), and opening
    // a pipe waits for a writer.
    struct stat st {};
    if (stat(percorso.c_str(), &st) != 0) return motivo_ = MotivoUltimoErrore();
    if (std::string perche = motivoTipo(st.st_mode); !perche.empty()) return motivo_ = perche;
    // Non-blocking, and judged again once open, in case something else took the name meanwhile.
    const int fd = open(percorso.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return motivo_ = MotivoUltimoErrore();
    if (fstat(fd, &st) != 0) {
        motivo_ = MotivoUltimoErrore();
        close(fd);
        return motivo_;
    }
    if (std::string perche = motivoTipo(st.st_mode); !perche.empty()) {
        close(fd);
        return motivo_ = perche;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    fd_ = fd;
    dimensione_ = static_cast<std::uintmax_t>(st.st_size);
    posizione_ = 0;
    motivo_.clear();
    return {};
}

std::ptrdiff_t FileLettura::leggi(char* dove, std::size_t n) {
    if (fd_ < 0) return -1;
    if (soloDimensione_) {
        n = static_cast<std::size_t>(std::min<std::uintmax_t>(n, dimensione_ - posizione_));
        if (n == 0) return 0;
    }
    for (;;) {
        const ssize_t letti = read(fd_, dove, n);
        if (letti >= 0) return contati(letti);
        if (errno == EINTR) continue;
        motivo_ = MotivoUltimoErrore();
        return -1;
    }
}

bool FileLettura::posiziona(std::uintmax_t da) {
    if (fd_ >= 0 && lseek(fd_, static_cast<off_t>(da), SEEK_SET) >= 0) return true;
    motivo_ = fd_ >= 0 ? MotivoUltimoErrore() : "file non aperto";
    return false;
}

#endif

std::ptrdiff_t FileLettura::contati(std::ptrdiff_t letti) {
    // The end came before the length the file had when it was opened: it was cut meanwhile.
    if (letti == 0 && soloDimensione_) {
        motivo_ = kMotivoAccorciato;
        return -1;
    }
    posizione_ += static_cast<std::uintmax_t>(letti);
    return letti;
}

BufferFile::BufferFile(FileLettura& file, std::size_t dimensione)
    : file_(file), buffer_(dimensione > 0 ? dimensione : 1) {}

BufferFile::int_type BufferFile::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const std::ptrdiff_t n = file_.leggi(buffer_.data(), buffer_.size());
    // The stream turns an exception from its buffer into badbit: a failed read is not an end.
    if (n < 0) throw std::ios_base::failure(file_.motivo());
    if (n == 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
    return traits_type::to_int_type(*gptr());
}


// ---- Files replaced whole ------------------------------------------------------------------

const char* const kMotivoSolaLettura = "il file è in sola lettura";

namespace {
// Numbers the temporary files of one process; the process's id tells processes apart.
std::atomic<unsigned> gTemporanei{0};
// Beside the file it replaces, so that the final rename stays inside one folder.
std::string nomeTemporaneo(const std::string& finale, unsigned long processo, unsigned numero) {
    return finale + "." + std::to_string(processo) + "-" + std::to_string(numero) + ".tmp";
}
}  // namespace

FileSostitutivo::~FileSostitutivo() { scarta(); }

namespace {
bool processoVivo(unsigned long processo);

// The temporary files that writers killed halfway left beside `finale`: those of a process that
// no longer runs (a live one may be writing its own).
void rimuoviAbbandonati(const std::string& finale) {
    namespace fs = std::filesystem;
    const fs::path percorso(std::u8string(finale.begin(), finale.end()));
    const std::u8string nome = percorso.filename().u8string() + u8".";
    std::error_code ec;
    for (fs::directory_iterator i(percorso.parent_path().empty() ? fs::path(".")
                                                                 : percorso.parent_path(),
                                  ec),
         fine;
         !ec && i != fine; i.increment(ec)) {
        const std::u8string altro = i->path().filename().u8string();
        if (altro.size() <= nome.size() + 4 || altro.compare(0, nome.size(), nome) != 0 ||
            altro.compare(altro.size() - 4, 4, u8".tmp") != 0)
            continue;
        const std::string resto(altro.begin() + static_cast<std::ptrdiff_t>(nome.size()),
                                altro.end() - 4);
        const auto trattino = resto.find('-');
        if (trattino == 0 || trattino == std::string::npos ||
            resto.find_first_not_of("0123456789-") != std::string::npos)
            continue;
        const unsigned long processo = std::strtoul(resto.substr(0, trattino).c_str(), nullptr, 10);
        if (processo != 0 && !processoVivo(processo)) fs::remove(i->path(), ec);
    }
}
}  // namespace

std::string ScriviSostituendo(const std::string& percorso, const std::string& byte) {
    FileSostitutivo file;
    if (std::string perche = file.apri(percorso); !perche.empty()) return perche;
    if (!file.scrivi(byte)) return file.motivo();
    return file.conferma();
}

#ifdef _WIN32

std::string CartellaProgramma() {
    std::wstring nome(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, nome.data(), static_cast<DWORD>(nome.size()));
        if (n == 0) return {};
        if (n < nome.size()) {
            nome.resize(n);
            return Utf16InUtf8(std::filesystem::path(nome).parent_path().native());
        }
        nome.resize(nome.size() * 2);
    }
}

std::string PercorsoBreve(const std::string& percorso) {
    const std::wstring lungo = Utf8InUtf16(percorso);
    const DWORD n = GetShortPathNameW(lungo.c_str(), nullptr, 0);
    if (n == 0) return percorso;
    std::wstring breve(n, L'\0');
    const DWORD scritti = GetShortPathNameW(lungo.c_str(), breve.data(), n);
    if (scritti == 0 || scritti >= n) return percorso;
    breve.resize(scritti);
    return Utf16InUtf8(breve);
}

namespace {
bool processoVivo(unsigned long processo) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processo));
    if (!h) return GetLastError() != ERROR_INVALID_PARAMETER;
    const bool vivo = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return vivo;
}
}  // namespace

void FileSostitutivo::scarta() {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
    if (!temporaneo_.empty()) DeleteFileW(Utf8InUtf16(temporaneo_).c_str());
    temporaneo_.clear();
}

std::string FileSostitutivo::apri(const std::string& percorso) {
    scarta();
    finale_ = percorso;
    const DWORD attributi = GetFileAttributesW(Utf8InUtf16(finale_).c_str());
    if (attributi != INVALID_FILE_ATTRIBUTES && (attributi & FILE_ATTRIBUTE_DIRECTORY))
        return motivo_ = kMotivoCartella;
    if (attributi != INVALID_FILE_ATTRIBUTES && (attributi & FILE_ATTRIBUTE_READONLY))
        return motivo_ = kMotivoSolaLettura;
    // A name no other writer holds: CREATE_NEW never opens a file that is there.
    for (int tentativo = 0; tentativo < 1000; ++tentativo) {
        const std::string nome = nomeTemporaneo(finale_, GetCurrentProcessId(), gTemporanei++);
        HANDLE h = CreateFileW(Utf8InUtf16(nome).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            temporaneo_ = nome;
            motivo_.clear();
            return {};
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return motivo_ = MotivoUltimoErrore();
    }
    return motivo_ = MotivoErrore(ERROR_FILE_EXISTS);
}

bool FileSostitutivo::scrivi(std::string_view byte) {
    if (!handle_ || !motivo_.empty()) return false;
    while (!byte.empty()) {
        const DWORD chiesti = static_cast<DWORD>(std::min<std::size_t>(byte.size(), 1u << 30));
        DWORD scritti = 0;
        if (!WriteFile(handle_, byte.data(), chiesti, &scritti, nullptr) || scritti == 0) {
            const DWORD errore = GetLastError();
            motivo_ = MotivoErrore(errore ? errore : ERROR_WRITE_FAULT);
            return false;
        }
        byte.remove_prefix(scritti);
    }
    return true;
}

std::string FileSostitutivo::conferma() {
    if (!handle_) return motivo_.empty() ? motivo_ = MotivoErrore(ERROR_INVALID_HANDLE) : motivo_;
    if (!motivo_.empty()) {
        scarta();
        return motivo_;
    }
    const bool scaricato = FlushFileBuffers(handle_);
    const DWORD errore = GetLastError();
    CloseHandle(handle_);
    handle_ = nullptr;
    if (!scaricato) {
        motivo_ = MotivoErrore(errore ? errore : ERROR_WRITE_FAULT);
        scarta();
        return motivo_;
    }
    const std::wstring finale = Utf8InUtf16(finale_);
    const std::wstring temporaneo = Utf8InUtf16(temporaneo_);
    const DWORD attributi = GetFileAttributesW(finale.c_str());
    if (attributi != INVALID_FILE_ATTRIBUTES && (attributi & FILE_ATTRIBUTE_DIRECTORY)) {
        // Some implementations of ReplaceFileW would move a folder aside to put the file there.
        motivo_ = kMotivoCartella;
        scarta();
        return motivo_;
    }
    // ReplaceFileW keeps the old file's attributes and permissions; with no old file, or when it
    // refuses, a plain move does the job.
    if ((attributi != INVALID_FILE_ATTRIBUTES &&
         ReplaceFileW(finale.c_str(), temporaneo.c_str(), nullptr,
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
        MoveFileExW(temporaneo.c_str(), finale.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        temporaneo_.clear();
        rimuoviAbbandonati(finale_);
        return {};
    }
    motivo_ = MotivoUltimoErrore();
    scarta();
    return motivo_;
}

// A file of a name of its own, never one that exists already (another user's save in progress,
// say), removed as soon as it is closed.
bool CartellaScrivibile(const std::string& cartella) {
    const std::string base = cartella + "Velmarin-prova-" + std::to_string(GetCurrentProcessId()) +
                             "-" + std::to_string(GetTickCount64()) + "-";
    for (int tentativo = 0; tentativo < 100; ++tentativo) {
        HANDLE h = CreateFileW(Utf8InUtf16(base + std::to_string(tentativo)).c_str(),
                               GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

#else

namespace {
bool processoVivo(unsigned long processo) {
    return kill(static_cast<pid_t>(processo), 0) == 0 || errno != ESRCH;
}
}  // namespace

void FileSostitutivo::scarta() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temporaneo_.empty()) unlink(temporaneo_.c_str());
    temporaneo_.clear();
}

std::string FileSostitutivo::apri(const std::string& richiesto) {
    scarta();
    // A file that is a link stays a link: the file it points to is the one replaced.
    finale_ = richiesto;
    struct stat st {};
    if (lstat(richiesto.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char risolto[PATH_MAX];
        if (realpath(richiesto.c_str(), risolto)) finale_ = risolto;
    }
    const bool esiste = stat(finale_.c_str(), &st) == 0;
    if (esiste && S_ISDIR(st.st_mode)) return motivo_ = kMotivoCartella;
    // A pipe, a device or a socket (a link to /dev/zero, say) is never replaced by a file.
    if (esiste && !S_ISREG(st.st_mode)) return motivo_ = kMotivoNonOrdinario;
    // Judged by its mode, not by access(), which says yes to root.
    if (esiste && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return motivo_ = kMotivoSolaLettura;
    // O_EXCL: nothing already there (another writer's file, a link above all) is written through.
    for (int tentativo = 0; tentativo < 1000; ++tentativo) {
        const std::string nome = nomeTemporaneo(finale_, static_cast<unsigned long>(getpid()),
                                                gTemporanei++);
        const int fd = open(nome.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The new file keeps the permissions of the one it replaces.
            if (esiste && S_ISREG(st.st_mode)) (void)fchmod(fd, st.st_mode & 07777);
            fd_ = fd;
            temporaneo_ = nome;
            motivo_.clear();
            return {};
        }
        if (errno != EEXIST) return motivo_ = MotivoUltimoErrore();
    }
    return motivo_ = MotivoErrore(EEXIST);
}

bool FileSostitutivo::scrivi(std::string_view byte) {
    if (fd_ < 0 || !motivo_.empty()) return false;
    while (!byte.empty()) {
        const ssize_t n = write(fd_, byte.data(), byte.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            motivo_ = n < 0 ? MotivoUltimoErrore() : MotivoErrore(ENOSPC);
            return false;
        }
        byte.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string FileSostitutivo::conferma() {
    if (fd_ < 0) return motivo_.empty() ? motivo_ = MotivoErrore(EBADF) : motivo_;
    auto fallito = [this](std::string perche) {
        motivo_ = std::move(perche);
        scarta();
        return motivo_;
    };
    if (!motivo_.empty()) return fallito(motivo_);
    if (fsync(fd_) != 0) return fallito(MotivoUltimoErrore());
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) return fallito(MotivoUltimoErrore());
    if (rename(temporaneo_.c_str(), finale_.c_str()) != 0) return fallito(MotivoUltimoErrore());
    temporaneo_.clear();
    // The rename itself reaches the disk with the folder's entry.
    const auto fine = finale_.find_last_of('/');
    const std::string cartella = fine == std::string::npos ? "." : finale_.substr(0, fine + 1);
    const int dir = open(cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)fsync(dir);
        close(dir);
    }
    rimuoviAbbandonati(finale_);
    return {};
}

// Actually creating a file is the only honest test: access() says yes to root on a read-only
// mount, and says nothing of ACLs. mkstemp picks a name nothing else uses and never opens or
// removes a file that is there already (another user's save in progress, say).
bool CartellaScrivibile(const std::string& cartella) {
    std::string prova = cartella + ".Velmarin-prova-XXXXXX";
    const int fd = mkostemp(prova.data(), O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    unlink(prova.c_str());
    return true;
}

#endif

}  // namespace velmarin
