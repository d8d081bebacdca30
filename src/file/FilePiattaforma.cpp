#include "FilePiattaforma.h"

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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmarin {

const char* const kMotivoCartella = "al suo posto c'è una cartella";
const char* const kMotivoNonOrdinario =
    "non è un file ordinario, ma una pipe, un dispositivo o un socket";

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
    motivo_.clear();
    return {};
}

std::ptrdiff_t FileLettura::leggi(char* dove, std::size_t n) {
    if (!handle_) return -1;
    DWORD letti = 0;
    const DWORD chiesti = static_cast<DWORD>(n > 0x40000000u ? 0x40000000u : n);
    if (!ReadFile(handle_, dove, chiesti, &letti, nullptr)) {
        motivo_ = MotivoUltimoErrore();
        return -1;
    }
    return static_cast<std::ptrdiff_t>(letti);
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
    motivo_.clear();
    return {};
}

std::ptrdiff_t FileLettura::leggi(char* dove, std::size_t n) {
    if (fd_ < 0) return -1;
    for (;;) {
        const ssize_t letti = read(fd_, dove, n);
        if (letti >= 0) return letti;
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

namespace {
// Beside the file it replaces, so that the final rename stays inside one folder.
const char* const kSuffissoTemporaneo = ".tmp";
}  // namespace

#ifdef _WIN32

namespace {

// A new file in place of any stale one left by an interrupted save.
HANDLE creaNuovo(const std::wstring& nome, DWORD attributi) {
    HANDLE h = CreateFileW(nome.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributi, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && DeleteFileW(nome.c_str()))
        h = CreateFileW(nome.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributi, nullptr);
    return h;
}

}  // namespace

std::string ScriviSostituendo(const std::string& percorso, const std::string& byte) {
    const std::wstring finale = Utf8InUtf16(percorso);
    const std::wstring temporaneo = Utf8InUtf16(percorso + kSuffissoTemporaneo);
    HANDLE h = creaNuovo(temporaneo, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE) return MotivoUltimoErrore();
    DWORD scritti = 0;
    const bool completo = WriteFile(h, byte.data(), static_cast<DWORD>(byte.size()), &scritti,
                                    nullptr) &&
                          scritti == byte.size() && FlushFileBuffers(h);
    const DWORD errore = GetLastError();
    CloseHandle(h);
    if (!completo) {
        DeleteFileW(temporaneo.c_str());
        return MotivoErrore(errore ? errore : ERROR_WRITE_FAULT);
    }
    const DWORD attributi = GetFileAttributesW(finale.c_str());
    if (attributi != INVALID_FILE_ATTRIBUTES && (attributi & FILE_ATTRIBUTE_DIRECTORY)) {
        // Some implementations of ReplaceFileW would move a folder aside to put the file there.
        DeleteFileW(temporaneo.c_str());
        return kMotivoCartella;
    }
    // ReplaceFileW keeps the old file's attributes and permissions; with no old file, or when it
    // refuses, a plain move does the job.
    if (attributi != INVALID_FILE_ATTRIBUTES &&
        ReplaceFileW(finale.c_str(), temporaneo.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr))
        return {};
    if (MoveFileExW(temporaneo.c_str(), finale.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    const std::string perche = MotivoUltimoErrore();
    DeleteFileW(temporaneo.c_str());
    return perche;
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

// A new file in place of any stale one left by an interrupted save; O_EXCL so that nothing
// already there (a link above all) is written through.
int creaNuovo(const std::string& nome, mode_t modo) {
    int fd = open(nome.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
    if (fd < 0 && errno == EEXIST && unlink(nome.c_str()) == 0)
        fd = open(nome.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
    return fd;
}

bool scriviTutto(int fd, const std::string& byte) {
    size_t fatto = 0;
    while (fatto < byte.size()) {
        const ssize_t n = write(fd, byte.data() + fatto, byte.size() - fatto);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        fatto += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string ScriviSostituendo(const std::string& richiesto, const std::string& byte) {
    // A settings file that is a link stays a link: the file it points to is the one replaced.
    std::string percorso = richiesto;
    struct stat st {};
    if (lstat(richiesto.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char risolto[PATH_MAX];
        if (realpath(richiesto.c_str(), risolto)) percorso = risolto;
    }
    const std::string temporaneo = percorso + kSuffissoTemporaneo;
    const int fd = creaNuovo(temporaneo, 0666);
    if (fd < 0) return MotivoUltimoErrore();
    // The new file keeps the permissions of the one it replaces.
    if (stat(percorso.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)fchmod(fd, st.st_mode & 07777);
    if (!scriviTutto(fd, byte) || fsync(fd) != 0) {
        const std::string perche = MotivoUltimoErrore();
        close(fd);
        unlink(temporaneo.c_str());
        return perche;
    }
    if (close(fd) != 0) {
        const std::string perche = MotivoUltimoErrore();
        unlink(temporaneo.c_str());
        return perche;
    }
    if (rename(temporaneo.c_str(), percorso.c_str()) != 0) {
        const std::string perche = MotivoUltimoErrore();
        unlink(temporaneo.c_str());
        return perche;
    }
    // The rename itself reaches the disk with the folder's entry.
    const auto fine = percorso.find_last_of('/');
    const std::string cartella = fine == std::string::npos ? "." : percorso.substr(0, fine + 1);
    const int dir = open(cartella.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)fsync(dir);
        close(dir);
    }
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
