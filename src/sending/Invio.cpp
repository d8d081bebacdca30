#include "Invio.h"

#include <algorithm>

namespace velmarin {

namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char FF = 12;
constexpr char ESC = 27;

const char* const kAvviso = "Avviso";
const char* const kAccorciato = "il file si è accorciato durante l'invio";

// The job was begun: withdraw it, then say which file could not be read.
EsitoInvio fileIlleggibile(const std::string& percorso, const std::string& motivo,
                           const ContestoInvio& contesto) {
    contesto.lavoro.AnnullaLavoroStampa();
    contesto.messaggi.mostra(MessaggioFileIlleggibile(percorso, motivo), kAvviso, Pulsanti::Ok,
                             Icona::Avviso);
    return EsitoInvio::FileIlleggibile;
}

// False when the user has asked to stop: the job being built is withdrawn.
bool continua(const ContestoInvio& contesto, std::uintmax_t fatti, std::uintmax_t totale) {
    if (!contesto.progresso || contesto.progresso->avanza(fatti, totale)) return true;
    contesto.lavoro.AnnullaLavoroStampa();
    return false;
}

std::string testoRiepilogo(const std::string& percorso, const std::string& stampante,
                           std::int16_t copia) {
    return "Caricato il file " + percorso + "\r\ne inviato alla stampante " + stampante +
           ".\r\nStampate " + std::to_string(copia) + " copie.";
}

// Ends the job and, after the last copy, follows the command's jobs and shows the summary.
EsitoInvio concludi(const std::string& percorso, const ContestoInvio& contesto,
                    const std::string& nomeScelto, const char* nota) {
    if (!contesto.lavoro.ChiudiLavoroStampa()) return EsitoInvio::Fallito;
    if (contesto.copie == contesto.CopiaCorrente) {
        // Printed means at the device: a copy that never got there is told instead of a summary,
        // and one that still waits is named after it.
        const EsitoConsegna consegna = contesto.lavoro.SeguiLavori(contesto.attesa);
        if (!consegna.arrivati) return EsitoInvio::NonArrivato;
        // A box that names no installed printer sent the job to the current one: name that one,
        // as the table summary does, so the summary says where the file really went.
        const std::string& stampante =
            nomeScelto.empty() ? contesto.lavoro.stampanteLavoro() : nomeScelto;
        std::string testo = testoRiepilogo(percorso, stampante, contesto.CopiaCorrente) + nota;
        if (!consegna.inAttesa.empty()) testo += "\r\n" + consegna.inAttesa;
        contesto.messaggi.mostra(testo, kTitoloRiepilogo, Pulsanti::Ok, Icona::Nessuna);
    }
    return EsitoInvio::Inviato;
}

// One text line on its way to the printer in pieces. Only the spaces at a line's end are dropped,
// and only the line's end tells which those are: spaces are counted, not kept, until something
// else follows them. A line that fits in one buffer still goes out in one write.
class RigaInUscita {
public:
    explicit RigaInUscita(LavoroStampa& lavoro) : lavoro_(lavoro) {}

    void aggiungi(std::string_view pezzo) {
        const auto ultimo = pezzo.find_last_not_of(' ');
        if (ultimo == std::string_view::npos) {
            spazi_ += pezzo.size();
            return;
        }
        while (spazi_ > 0) {
            const auto n = std::min<std::uintmax_t>(spazi_, LettoreRighe::kBuffer);
            accoda(std::string(static_cast<std::size_t>(n), ' '));
            spazi_ -= n;
        }
        accoda(pezzo.substr(0, ultimo + 1));
        spazi_ = pezzo.size() - ultimo - 1;
    }

    void chiudi() {
        spazi_ = 0;
        if (!inviata_ && uscita_.empty()) uscita_ = ' ';
        uscita_ += "\r\n";
        scrivi();
        inviata_ = false;
    }

    bool ok() const { return ok_; }
    bool ffVisto() const { return ffVisto_; }

private:
    void accoda(std::string_view s) {
        uscita_ += s;
        if (uscita_.size() >= LettoreRighe::kBuffer) scrivi();
    }
    void scrivi() {
        if (uscita_.find(FF) != std::string::npos) ffVisto_ = true;
        ok_ = lavoro_.ScriviStampante(uscita_) && ok_;
        uscita_.clear();
        inviata_ = true;
    }

    LavoroStampa& lavoro_;
    std::string uscita_;
    std::uintmax_t spazi_ = 0;
    bool inviata_ = false;  // part of this line has gone out already
    bool ffVisto_ = false;
    bool ok_ = true;
};

// Exactly n bytes, or fewer at the end of the file; -1 when a read failed.
std::ptrdiff_t leggiBlocco(FileLettura& file, char* dove, std::size_t n) {
    std::size_t fatto = 0;
    while (fatto < n) {
        const std::ptrdiff_t letti = file.leggi(dove + fatto, n - fatto);
        if (letti < 0) return -1;
        if (letti == 0) break;
        fatto += static_cast<std::size_t>(letti);
    }
    return static_cast<std::ptrdiff_t>(fatto);
}

}  // namespace

LettoreRighe::LettoreRighe(std::istream& in, RegolaRighe regola, std::size_t dimensioneBuffer)
    : in_(in), regola_(regola), buffer_(std::max<std::size_t>(dimensioneBuffer, 1)) {}

bool LettoreRighe::riempi() {
    if (errore_ || !in_.good()) return false;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (in_.bad()) {
        errore_ = true;
        return false;
    }
    pos_ = 0;
    fine_ = static_cast<std::size_t>(in_.gcount());
    letti_ += fine_;
    return fine_ > 0;
}

bool LettoreRighe::prossimo(std::string_view& pezzo, bool& fineRiga) {
    for (;;) {
        if (pos_ == fine_ && !riempi()) {
            if (errore_ || !inRiga_) return false;
            // The last line has no line end: the end of the stream closes it.
            inRiga_ = false;
            pezzo = {};
            fineRiga = true;
            return true;
        }
        if (dopoCR_) {
            dopoCR_ = false;
            if (buffer_[pos_] == LF) {
                ++pos_;
                continue;
            }
        }
        const char* const inizio = buffer_.data() + pos_;
        const char* const fine = buffer_.data() + fine_;
        const auto fineDiRiga = [](char c) { return c == CR || c == LF; };
        const char* const a = regola_ == RegolaRighe::AncheLf
                                  ? std::find_if(inizio, fine, fineDiRiga)
                                  : std::find(inizio, fine, CR);
        pezzo = std::string_view(inizio, static_cast<std::size_t>(a - inizio));
        if (a == fine) {
            pos_ = fine_;
            inRiga_ = true;
            fineRiga = false;
            return true;
        }
        dopoCR_ = *a == CR;
        pos_ += pezzo.size() + 1;
        inRiga_ = false;
        fineRiga = true;
        return true;
    }
}

std::optional<bool> ContieneEscape(std::istream& in, RegolaRighe regola,
                                   std::size_t dimensioneBuffer, Progresso* progresso,
                                   std::uintmax_t totale) {
    // Only the first byte of each line that is not a space matters.
    LettoreRighe lettore(in, regola, dimensioneBuffer);
    bool soloSpazi = true;  // the current line holds nothing but spaces so far
    std::string_view pezzo;
    bool fineRiga = false;
    std::uintmax_t detti = 0;
    while (lettore.prossimo(pezzo, fineRiga)) {
        if (soloSpazi) {
            const auto primo = pezzo.find_first_not_of(' ');
            if (primo != std::string_view::npos) {
                if (pezzo[primo] == ESC) return true;
                soloSpazi = false;
            }
        }
        if (fineRiga) soloSpazi = true;
        if (progresso && lettore.letti() != detti) {
            detti = lettore.letti();
            if (!progresso->avanza(detti, totale)) return std::nullopt;
        }
    }
    if (lettore.errore()) return std::nullopt;
    return false;
}

std::optional<bool> ContieneEscape(const std::string& percorso, std::string* motivo,
                                   RegolaRighe regola, Progresso* progresso) {
    FileLettura file;
    std::string perche = file.apri(percorso);
    std::optional<bool> risposta;
    if (perche.empty()) {
        BufferFile buffer(file);
        std::istream in(&buffer);
        risposta = ContieneEscape(in, regola, LettoreRighe::kBuffer, progresso, file.dimensione());
        if (!risposta && in.bad()) perche = file.motivo();
    }
    if (motivo) *motivo = perche;
    return risposta;
}

EsitoInvio StampaFileTesto(const std::string& percorso, const ContestoInvio& contesto,
                           RegolaRighe regola) {
    std::string nomeScelto;
    if (!contesto.lavoro.ApriLavoroStampa(contesto.testoBox, nomeScelto)) return EsitoInvio::NonAperto;
    const RitiroSeEccezione ritiro(contesto.lavoro);

    FileLettura file;
    if (const std::string perche = file.apri(percorso); !perche.empty())
        return fileIlleggibile(percorso, perche, contesto);
    BufferFile buffer(file);
    std::istream in(&buffer);
    LettoreRighe lettore(in, regola);
    RigaInUscita riga(contesto.lavoro);
    std::string_view pezzo;
    bool fineRiga = false;
    std::uintmax_t detti = 0;
    // A failed write ends the reading: the job is lost, and ChiudiLavoroStampa says so.
    while (riga.ok() && lettore.prossimo(pezzo, fineRiga)) {
        riga.aggiungi(pezzo);
        if (fineRiga) riga.chiudi();
        if (lettore.letti() != detti) {
            detti = lettore.letti();
            if (!continua(contesto, detti, file.dimensione())) return EsitoInvio::Annullato;
        }
    }
    if (lettore.errore()) return fileIlleggibile(percorso, file.motivo(), contesto);

    if (riga.ok() && !riga.ffVisto()) contesto.lavoro.ScriviStampante(std::string_view(&FF, 1));
    return concludi(percorso, contesto, nomeScelto, "");
}

EsitoInvio StampaFileBinario(const std::string& percorso, const ContestoInvio& contesto) {
    std::string nomeScelto;
    if (!contesto.lavoro.ApriLavoroStampa(contesto.testoBox, nomeScelto)) return EsitoInvio::NonAperto;
    const RitiroSeEccezione ritiro(contesto.lavoro);

    FileLettura file;
    if (const std::string perche = file.apri(percorso); !perche.empty())
        return fileIlleggibile(percorso, perche, contesto);
    // Taken once, after opening; a 64-bit count, so files of 2 GiB and more go out whole.
    const std::uintmax_t lunghezza = file.dimensione();

    // Read in blocks, sent one byte per write: memory stays the same whatever the file's size.
    std::vector<char> blocco(LettoreRighe::kBuffer);
    bool ok = true;
    for (std::uintmax_t restanti = lunghezza; ok && restanti > 0;) {
        const auto chiesti =
            static_cast<std::size_t>(std::min<std::uintmax_t>(restanti, blocco.size()));
        const std::ptrdiff_t letti = leggiBlocco(file, blocco.data(), chiesti);
        if (letti < 0) return fileIlleggibile(percorso, file.motivo(), contesto);
        // Fewer bytes than the length promised: the file shrank.
        if (static_cast<std::size_t>(letti) != chiesti)
            return fileIlleggibile(percorso, kAccorciato, contesto);
        // A failed write ends the reading: the job is lost, and ChiudiLavoroStampa says so.
        for (std::size_t i = 0; ok && i < chiesti; ++i)
            ok = contesto.lavoro.ScriviStampante(std::string_view(blocco.data() + i, 1));
        restanti -= chiesti;
        if (!continua(contesto, lunghezza - restanti, lunghezza)) return EsitoInvio::Annullato;
    }
    return concludi(percorso, contesto, nomeScelto,
                    "\r\nNote:\r\nQuesto è un file proprietario Index, comprensivo di caratteri di "
                    "Escape.");
}

EsitoInvio StampaFileProdotto(const std::string& percorso, const ContestoInvio& contesto,
                              ProduttoreInvio& produttore) {
    std::string nomeScelto;
    if (!contesto.lavoro.ApriLavoroStampa(contesto.testoBox, nomeScelto)) return EsitoInvio::NonAperto;
    const RitiroSeEccezione ritiro(contesto.lavoro);

    std::string motivo;
    const auto esito = produttore.produci(
        percorso, [&](std::string_view dati) { return contesto.lavoro.ScriviStampante(dati); },
        contesto.progresso, motivo);
    switch (esito) {
    case ProduttoreInvio::Esito::Fatto: break;
    case ProduttoreInvio::Esito::Annullato:
        contesto.lavoro.AnnullaLavoroStampa();
        return EsitoInvio::Annullato;
    case ProduttoreInvio::Esito::FileIlleggibile: return fileIlleggibile(percorso, motivo, contesto);
    case ProduttoreInvio::Esito::NonProdotto:
        contesto.lavoro.AnnullaLavoroStampa();
        contesto.messaggi.mostra(motivo, kAvviso, Pulsanti::Ok, Icona::Avviso);
        return EsitoInvio::NonProdotto;
    }
    return concludi(percorso, contesto, nomeScelto, ("\r\n" + produttore.nota()).c_str());
}

std::string MessaggioFileIlleggibile(const std::string& percorso, const std::string& motivo) {
    return "Impossibile leggere il file " + percorso + " (" + motivo +
           ").\r\nIl file non è stato inviato alla stampante.";
}

}  // namespace velmarin
