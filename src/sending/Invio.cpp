#include "Invio.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

namespace velmarin {

namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char FF = 12;
constexpr char ESC = 27;

const char* const kAvviso = "Avviso";
const char* const kRiepilogo = "Riepilogo:";

// A file stream with a buffer of its own size, opened after the buffer is set (the order the
// standard library honours).
class FileInLettura {
public:
    explicit FileInLettura(const std::string& percorso) : buffer_(LettoreRighe::kBuffer) {
        in_.rdbuf()->pubsetbuf(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        in_.open(percorsoFile(percorso), std::ios::in | std::ios::binary);
    }
    bool aperto() const { return in_.is_open() && in_.good(); }
    std::ifstream& stream() { return in_; }

private:
    std::vector<char> buffer_;
    std::ifstream in_;
};

// The job was begun: withdraw it, then say which file could not be read.
EsitoInvio fileIlleggibile(const std::string& percorso, const ContestoInvio& contesto) {
    contesto.lavoro.AnnullaLavoroStampa();
    contesto.messaggi.mostra(MessaggioFileIlleggibile(percorso), kAvviso, Pulsanti::Ok,
                             Icona::Avviso);
    return EsitoInvio::Fallito;
}

std::string testoRiepilogo(const std::string& percorso, const std::string& stampante,
                           std::int16_t copia) {
    return "Caricato il file " + percorso + "\r\ne inviato alla stampante " + stampante +
           ".\r\nStampate " + std::to_string(copia) + " copie.";
}

// Ends the job and, after the last copy, shows the summary.
EsitoInvio concludi(const std::string& percorso, const ContestoInvio& contesto,
                    const std::string& nomeScelto, const char* nota) {
    if (!contesto.lavoro.ChiudiLavoroStampa()) return EsitoInvio::Fallito;
    if (contesto.copie == contesto.CopiaCorrente) {
        // A box that names no installed printer sent the job to the current one: name that one,
        // as the table summary does, so the summary says where the file really went.
        const std::string& stampante =
            nomeScelto.empty() ? contesto.lavoro.stampanteLavoro() : nomeScelto;
        contesto.messaggi.mostra(testoRiepilogo(percorso, stampante, contesto.CopiaCorrente) + nota,
                                 kRiepilogo, Pulsanti::Ok, Icona::Nessuna);
    }
    return EsitoInvio::Inviato;
}

}  // namespace

LettoreRighe::LettoreRighe(std::istream& in, std::size_t dimensioneBuffer)
    : in_(in), buffer_(std::max<std::size_t>(dimensioneBuffer, 1)) {}

bool LettoreRighe::errore() const { return errore_; }

bool LettoreRighe::riempi() {
    if (errore_ || !in_.good()) return false;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (in_.bad()) {
        errore_ = true;
        return false;
    }
    pos_ = 0;
    fine_ = static_cast<std::size_t>(in_.gcount());
    return fine_ > 0;
}

bool LettoreRighe::prossima(std::string& riga) {
    riga.clear();
    bool letto = false;  // some byte of this line was read: a line, even an empty one
    for (;;) {
        if (pos_ == fine_ && !riempi()) return letto && !errore_;
        if (dopoCR_) {
            dopoCR_ = false;
            if (buffer_[pos_] == LF) {
                ++pos_;
                continue;
            }
        }
        const char* inizio = buffer_.data() + pos_;
        const char* cr = static_cast<const char*>(std::memchr(inizio, CR, fine_ - pos_));
        if (cr == nullptr) {
            riga.append(inizio, fine_ - pos_);
            pos_ = fine_;
            letto = true;
            continue;
        }
        riga.append(inizio, static_cast<std::size_t>(cr - inizio));
        pos_ += static_cast<std::size_t>(cr - inizio) + 1;
        dopoCR_ = true;
        return true;
    }
}

std::optional<bool> ContieneEscape(std::istream& in, std::size_t dimensioneBuffer) {
    // One pass over the bytes: only the first non-space byte of each line matters, so nothing of
    // a line is kept. A line of spaces alone is empty and has no first byte.
    enum class Stato { InizioRiga, DentroRiga, DopoCR };
    Stato stato = Stato::InizioRiga;
    std::vector<char> buffer(std::max<std::size_t>(dimensioneBuffer, 1));
    while (in.good()) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.bad()) return std::nullopt;
        const char* p = buffer.data();
        const char* const fine = p + in.gcount();
        while (p < fine) {
            if (stato == Stato::DentroRiga) {
                const void* cr = std::memchr(p, CR, static_cast<std::size_t>(fine - p));
                if (cr == nullptr) break;
                p = static_cast<const char*>(cr) + 1;
                stato = Stato::DopoCR;
                continue;
            }
            const char c = *p++;
            if (stato == Stato::DopoCR) {
                stato = Stato::InizioRiga;
                if (c == LF) continue;
            }
            if (c == ' ') continue;
            if (c == CR) {
                stato = Stato::DopoCR;
                continue;
            }
            if (c == ESC) return true;
            stato = Stato::DentroRiga;
        }
    }
    return false;
}

std::optional<bool> ContieneEscape(const std::string& percorso) {
    FileInLettura file(percorso);
    if (!file.aperto()) return std::nullopt;
    return ContieneEscape(file.stream());
}

EsitoInvio StampaFileTesto(const std::string& percorso, const ContestoInvio& contesto) {
    std::string nomeScelto;
    if (!contesto.lavoro.ApriLavoroStampa(contesto.testoBox, nomeScelto)) return EsitoInvio::NonAperto;

    FileInLettura file(percorso);
    if (!file.aperto()) return fileIlleggibile(percorso, contesto);

    bool ffVisto = false;
    LettoreRighe lettore(file.stream());
    std::string riga;
    while (lettore.prossima(riga)) {
        riga.erase(riga.find_last_not_of(' ') + 1);  // npos + 1 == 0: all spaces go
        if (riga.empty()) riga.push_back(' ');
        riga += "\r\n";
        contesto.lavoro.ScriviStampante(riga);
        if (riga.find(FF) != std::string::npos) ffVisto = true;
    }
    if (lettore.errore()) return fileIlleggibile(percorso, contesto);

    if (!ffVisto) contesto.lavoro.ScriviStampante(std::string_view(&FF, 1));
    return concludi(percorso, contesto, nomeScelto, "");
}

EsitoInvio StampaFileBinario(const std::string& percorso, const ContestoInvio& contesto) {
    std::string nomeScelto;
    if (!contesto.lavoro.ApriLavoroStampa(contesto.testoBox, nomeScelto)) return EsitoInvio::NonAperto;

    FileInLettura file(percorso);
    if (!file.aperto()) return fileIlleggibile(percorso, contesto);
    // Taken once, after opening; a 64-bit count, so files of 2 GiB and more go out whole.
    std::error_code ec;
    const std::uintmax_t lunghezza = std::filesystem::file_size(percorsoFile(percorso), ec);
    if (ec) return fileIlleggibile(percorso, contesto);

    // Read in blocks, sent one byte per write: memory stays the same whatever the file's size.
    std::vector<char> blocco(LettoreRighe::kBuffer);
    std::ifstream& in = file.stream();
    for (std::uintmax_t restanti = lunghezza; restanti > 0;) {
        const auto chiesti =
            static_cast<std::streamsize>(std::min<std::uintmax_t>(restanti, blocco.size()));
        in.read(blocco.data(), chiesti);
        // Fewer bytes than the length promised: the file shrank or a read failed.
        if (in.gcount() != chiesti) return fileIlleggibile(percorso, contesto);
        for (std::streamsize i = 0; i < chiesti; ++i)
            contesto.lavoro.ScriviStampante(std::string_view(blocco.data() + i, 1));
        restanti -= static_cast<std::uintmax_t>(chiesti);
    }
    return concludi(percorso, contesto, nomeScelto,
                    "\r\nNote:\r\nQuesto è un file proprietario Index, comprensivo di caratteri di "
                    "Escape.");
}

std::string MessaggioFileIlleggibile(const std::string& percorso) {
    return "Impossibile leggere il file " + percorso +
           ".\r\nIl file non è stato inviato alla stampante.";
}

}  // namespace velmarin
