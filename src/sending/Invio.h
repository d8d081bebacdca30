// Sending a chosen file to the printer: classification, the text and the byte-for-byte
// transmissions, each copy one raw print job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "LavoroStampa.h"
#include "Messaggi.h"
#include "TestoPiattaforma.h"

namespace velmarin {

// Reads a stream by lines: a line ends at CR or CR LF; LF alone belongs to the line; no empty line
// after a final line end; an empty stream holds no lines. Reads the stream in blocks of its own buffer.
class LettoreRighe {
public:
    static constexpr std::size_t kBuffer = 64 * 1024;

    explicit LettoreRighe(std::istream& in, std::size_t dimensioneBuffer = kBuffer);
    bool prossima(std::string& riga);  // false at the end of the stream or on a read error
    bool errore() const;               // a read failed before the end
private:
    bool riempi();

    std::istream& in_;
    bool errore_ = false;
    std::vector<char> buffer_;
    std::size_t pos_ = 0, fine_ = 0;
    bool dopoCR_ = false;  // an LF right after a CR closes the same line end
};

// True when some line, its leading spaces skipped, begins with ESC. Streams in constant memory
// (a file without CR is not built as one line). nullopt when the file cannot be opened or read.
std::optional<bool> ContieneEscape(const std::string& percorso);
// The same over any stream (the block size only matters to tests of block boundaries).
std::optional<bool> ContieneEscape(std::istream& in,
                                   std::size_t dimensioneBuffer = LettoreRighe::kBuffer);

// What a transmission needs from the window.
struct ContestoInvio {
    LavoroStampa& lavoro;
    Messaggi& messaggi;
    std::string testoBox;          // the printer box
    std::int16_t CopiaCorrente = 0;
    double copie = 0;              // the copies value, already floored
};

enum class EsitoInvio {
    Inviato,     // the spooler accepted the whole job
    NonAperto,   // the printer could not be opened (the user has been told)
    Fallito,     // the file or the spooler failed; the job was cancelled and the user told
};

EsitoInvio StampaFileTesto(const std::string& percorso, const ContestoInvio& contesto);
EsitoInvio StampaFileBinario(const std::string& percorso, const ContestoInvio& contesto);

// The message for a file that cannot be opened or read to the end.
std::string MessaggioFileIlleggibile(const std::string& percorso);


}  // namespace velmarin
