// Files at the platform's edge: a regular file opened for reading without ever waiting, a file
// replaced whole without a moment of loss, the line rule of the files read by lines, and the
// system's reasons told in words for the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>
#include <string_view>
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
extern const char* const kMotivoAccorciato;     // the file was cut shorter while it was read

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
    // From now on the file is read up to the length it had when it was opened, never beyond, so
    // that a file a writer goes on growing still ends; one cut shorter meanwhile fails
    // (kMotivoAccorciato). What is sent is then the file as it was when it was opened, or nothing.
    void soloDimensioneIniziale() { soloDimensione_ = true; }
    // The next read from byte `da` of the file. False when the system refused (motivo() says why).
    bool posiziona(std::uintmax_t da);
    const std::string& motivo() const { return motivo_; }

private:
    void chiudi();
    std::ptrdiff_t contati(std::ptrdiff_t letti);
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::uintmax_t dimensione_ = 0;
    std::uintmax_t posizione_ = 0;
    bool soloDimensione_ = false;
    std::string motivo_;
};

extern const char* const kMotivoSolaLettura;    // the file to replace is read-only

// A file written whole in place of the one at `percorso` (UTF-8), so that the name holds at all
// times either the old file or the new: the bytes go to a temporary file of this writer's own
// beside it (made exclusively, so two writers at once never share one), flushed to the disk, and
// only conferma() puts it in place. Until then, and whenever a step fails, the old file stays as
// it was and the temporary one is removed. A link stays a link, and the file keeps the
// permissions of the one it replaces; a read-only file is a user's "do not change this", and is
// not replaced (kMotivoSolaLettura).
class FileSostitutivo {
public:
    FileSostitutivo() = default;
    ~FileSostitutivo();
    FileSostitutivo(const FileSostitutivo&) = delete;
    FileSostitutivo& operator=(const FileSostitutivo&) = delete;

    // Empty on success, otherwise the reason.
    std::string apri(const std::string& percorso);
    // False once a write has failed (motivo() says why); later writes do nothing.
    bool scrivi(std::string_view byte);
    // The new file in place of the old. Empty on success, otherwise the reason.
    std::string conferma();
    const std::string& motivo() const { return motivo_; }

private:
    void scarta();
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::string finale_, temporaneo_;
    std::string motivo_;
};

// Writes `byte` as the whole file at `percorso` with a FileSostitutivo. Empty on success,
// otherwise the reason.
std::string ScriviSostituendo(const std::string& percorso, const std::string& byte);
// Whether a new file can really be created in `cartella` (which ends in its separator).
bool CartellaScrivibile(const std::string& cartella);
#ifdef _WIN32
// The folder of the running executable (UTF-8, without a final separator but a drive's root);
// empty when the system cannot tell it.
std::string CartellaProgramma();
// The short (8.3) form of an existing path, whose names have no commas or spaces; the path as it
// is when the volume keeps no short names.
std::string PercorsoBreve(const std::string& percorso);
#endif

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
