// Files at the platform's edge: a regular file opened for reading without ever waiting, a file
// replaced whole without a moment of loss, the line rule of the files read by lines, and the
// system's reasons told in words for the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>
#include <vector>

namespace velmarin {

// Where a line ends in a file read by lines: at CR, or at CR LF as one line end. Where the
// system's own text files end their lines with LF alone, a lone LF ends a line as well; on
// Windows LF alone stays an ordinary character of the line.
enum class RegolaRighe { SoloCr, AncheLf };
#ifdef _WIN32
inline constexpr RegolaRighe kRegolaRighe = RegolaRighe::SoloCr;
#else
inline constexpr RegolaRighe kRegolaRighe = RegolaRighe::AncheLf;
#endif

// Why a file operation failed, in Italian: the reason of the last failed system call (errno, or
// GetLastError on Windows).
std::string MotivoUltimoErrore();
#ifdef _WIN32
std::string MotivoErrore(unsigned long codice);
#else
std::string MotivoErrore(int codice);
#endif
extern const char* const kMotivoCartella;       // a folder stands where the file should be
extern const char* const kMotivoNonOrdinario;   // a pipe, a device or a socket

// A regular file open for reading. Whatever else stands under the name (a folder, a pipe, a
// device, a socket) is refused before a byte is read, and opening never waits for a writer.
class FileLettura {
public:
    FileLettura() = default;
    ~FileLettura();
    FileLettura(const FileLettura&) = delete;
    FileLettura& operator=(const FileLettura&) = delete;

    // Empty on success, otherwise the reason. `percorso` is UTF-8.
    std::string apri(const std::string& percorso);
    bool aperto() const;
    // The file's length when it was opened.
    std::uintmax_t dimensione() const { return dimensione_; }
    // Up to n bytes: 0 at the end of the file, -1 when the read failed (motivo() says why).
    std::ptrdiff_t leggi(char* dove, std::size_t n);
    // The next read from byte `da` of the file. False when the system refused (motivo() says why).
    bool posiziona(std::uintmax_t da);
    const std::string& motivo() const { return motivo_; }

private:
    void chiudi();
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::uintmax_t dimensione_ = 0;
    std::string motivo_;
};

// Writes `byte` as the whole file at `percorso` (UTF-8) so that it is at all times either the old
// file or the new: a temporary file beside it, flushed to the disk, then put in its place. A link
// stays a link, and the file keeps the permissions of the one it replaces. Empty on success,
// otherwise the reason.
std::string ScriviSostituendo(const std::string& percorso, const std::string& byte);
// Whether a new file can really be created in `cartella` (which ends in its separator).
bool CartellaScrivibile(const std::string& cartella);

// A FileLettura as an input stream buffer: a failed read makes the stream bad, as a broken
// device does, and the reason stays in the file.
class BufferFile : public std::streambuf {
public:
    explicit BufferFile(FileLettura& file, std::size_t dimensione = 64 * 1024);

protected:
    int_type underflow() override;

private:
    FileLettura& file_;
    std::vector<char> buffer_;
};

}  // namespace velmarin
