// Sending a chosen file to the printer: classification, the text and the byte-for-byte
// transmissions, each copy one raw print job. Files are read in blocks of a fixed size: no file,
// and no line of one, is ever held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DecodificaTesto.h"
#include "FilePiattaforma.h"
#include "LavoroStampa.h"
#include "Messaggi.h"

namespace velmarin {

// Reads a stream by lines (RegolaRighe), handing out each line in pieces of at most one buffer:
// no empty line after a final line end; an empty stream holds no lines.
class LettoreRighe {
public:
    static constexpr std::size_t kBuffer = 64 * 1024;

    explicit LettoreRighe(std::istream& in, RegolaRighe regola = kRegolaRighe,
                          std::size_t dimensioneBuffer = kBuffer);
    // The next piece of the current line, valid until the next call. `fineRiga` is true when the
    // piece closes its line (the line end itself is not in it): every line, an empty one too,
    // ends with such a piece. False at the end of the stream or on a read error.
    bool prossimo(std::string_view& pezzo, bool& fineRiga);
    bool errore() const { return errore_; }    // a read failed before the end
    std::uintmax_t letti() const { return letti_; }  // bytes taken from the stream so far

private:
    bool riempi();

    std::istream& in_;
    RegolaRighe regola_;
    bool errore_ = false;
    std::vector<char> buffer_;
    std::size_t pos_ = 0, fine_ = 0;
    std::uintmax_t letti_ = 0;
    bool dopoCR_ = false;  // an LF right after a CR closes the same line end
    bool inRiga_ = false;  // some piece of an unfinished line has been handed out
};

class Progresso;

// The classification pass over a file (Classificatore): whether it is device-ready, and how its
// text is encoded. nullopt when the file cannot be opened or read (`motivo` then says why), or
// when `progresso` asked to stop (`motivo` empty).
std::optional<Classificazione> ClassificaFile(const std::string& percorso,
                                              std::string* motivo = nullptr,
                                              RegolaRighe regola = kRegolaRighe,
                                              Progresso* progresso = nullptr);
// The same over any stream (the block size only matters to tests of block boundaries); `totale`
// is the size that progress is told of.
std::optional<Classificazione> Classifica(std::istream& in, RegolaRighe regola = kRegolaRighe,
                                          std::size_t dimensioneBuffer = LettoreRighe::kBuffer,
                                          Progresso* progresso = nullptr,
                                          std::uintmax_t totale = 0);

// True when some line, its leading spaces skipped, begins with ESC: the escape test of
// ClassificaFile, with its answers.
std::optional<bool> ContieneEscape(const std::string& percorso, std::string* motivo = nullptr,
                                   RegolaRighe regola = kRegolaRighe,
                                   Progresso* progresso = nullptr);
std::optional<bool> ContieneEscape(std::istream& in, RegolaRighe regola = kRegolaRighe,
                                   std::size_t dimensioneBuffer = LettoreRighe::kBuffer,
                                   Progresso* progresso = nullptr, std::uintmax_t totale = 0);

// Told how far the reading of a file has come, and asked whether to go on.
class Progresso {
public:
    virtual ~Progresso() = default;
    // `fatti` bytes of the file's `totale` read so far. False once the user has asked to stop.
    virtual bool avanza(std::uintmax_t fatti, std::uintmax_t totale) = 0;
};

// The title of the boxes that tell what a command has done.
inline constexpr const char* kTitoloRiepilogo = "Riepilogo:";

// What a transmission needs from the window.
struct ContestoInvio {
    LavoroStampa& lavoro;
    Messaggi& messaggi;
    std::string testoBox;          // the printer box
    std::int16_t CopiaCorrente = 0;
    double copie = 0;              // the copies value, already floored
    Progresso* progresso = nullptr;
    AttesaConsegna* attesa = nullptr;  // while the jobs are followed before the summary
    // How the file's text is encoded (ClassificaFile). A text file in Unicode is converted into
    // `pagina` as it is read, and each copy records anew in `senzaCodice` what had no code there.
    Codifica codifica = Codifica::Ascii;
    const PaginaCodici* pagina = nullptr;
    CaratteriSenzaCodice* senzaCodice = nullptr;
    // How many copies the summary counts with this last one, when some earlier copy did not go
    // out (a printer that could not be opened for it); 0: CopiaCorrente.
    int copieIntere = 0;
};

enum class EsitoInvio {
    Inviato,     // the spooler accepted the whole job (and, for the last copy, the jobs were
                 // followed and reached the device)
    InCoda,      // the last copy's jobs were followed and some still wait in the queue: the
                 // summary says which queue holds them and why before what was sent
    NonArrivato, // the last copy's jobs were followed and some never reached the device (told)
    NonAperto,   // the printer could not be opened (the user has been told)
    Fallito,     // the spooler did not take the job; it was cancelled and the user told
    FileIlleggibile,  // the file could not be read to the end; the job was cancelled, the user told
    Annullato,   // the user stopped it; the job was withdrawn, nothing told yet
    NonProdotto, // the bytes could not be made (a translation that failed); job cancelled, told
};

EsitoInvio StampaFileTesto(const std::string& percorso, const ContestoInvio& contesto,
                           RegolaRighe regola = kRegolaRighe);
EsitoInvio StampaFileBinario(const std::string& percorso, const ContestoInvio& contesto);

// A text file's bytes made anew for each copy on their way to the printer (its translation into
// braille), handed out in pieces: nothing is held whole.
class ProduttoreInvio {
public:
    enum class Esito {
        Fatto,
        Annullato,        // `progresso` asked to stop
        FileIlleggibile,  // `motivo` says why
        NonProdotto,      // `motivo` is a sentence for the user that says what failed
    };
    virtual ~ProduttoreInvio() = default;
    // Reads the file, its text in `codifica` (ClassificaFile; a file not in Unicode holds codes of
    // `pagina`), and hands the bytes to `scrivi`, which answers false once they are no longer
    // taken (the reading then stops).
    virtual Esito produci(const std::string& percorso, Codifica codifica,
                          const PaginaCodici& pagina,
                          const std::function<bool(std::string_view)>& scrivi,
                          Progresso* progresso, std::string& motivo) = 0;
    // The line the summary adds about the last file made (after the copies' line).
    virtual std::string nota() const = 0;
};

// One copy of the file as `produttore` makes it, as one raw print job, with the summary after
// the last copy as the other transmissions give it.
EsitoInvio StampaFileProdotto(const std::string& percorso, const ContestoInvio& contesto,
                              ProduttoreInvio& produttore);

// Withdraws the open job when an exception leaves the scope it guards, so that nothing half-sent
// stays in the queue; on an ordinary way out it does nothing.
class RitiroSeEccezione {
public:
    explicit RitiroSeEccezione(LavoroStampa& lavoro)
        : lavoro_(lavoro), eccezioni_(std::uncaught_exceptions()) {}
    ~RitiroSeEccezione() {
        if (std::uncaught_exceptions() <= eccezioni_) return;
        try {
            lavoro_.AnnullaLavoroStampa();
        } catch (...) {
        }
    }
    RitiroSeEccezione(const RitiroSeEccezione&) = delete;
    RitiroSeEccezione& operator=(const RitiroSeEccezione&) = delete;

private:
    LavoroStampa& lavoro_;
    int eccezioni_;
};

// The message for a file that cannot be opened or read to the end, and why; `nonStampato`, when
// given, says what was not printed (some copies went out before).
std::string MessaggioFileIlleggibile(const std::string& percorso, const std::string& motivo,
                                     const std::string& nonStampato = {});
// What the user is told, after the summary, of the characters of a file that went out as "?":
// how many, and the first few, each with its code point so that a screen reader can say it.
std::string MessaggioSenzaCodice(const std::string& percorso, const CaratteriSenzaCodice& senza,
                                 const PaginaCodici& pagina);

}  // namespace velmarin
