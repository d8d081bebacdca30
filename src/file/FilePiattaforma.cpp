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

}  // namespace velmarin
