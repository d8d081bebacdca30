#include "Invio.h"

#include <algorithm>

namespace velmarin {

namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char FF = 12;

const char* const kAvviso = "Avviso";
const char* const kAccorciato = "il file si è accorciato durante l'invio";

// The job was begun: withdraw it, then say which file could not be read.
EsitoInvio fileIlleggibile(const std::string& percorso, const std::string& motivo,
                           const ContestoInvio& contesto) {
    contesto.lavoro.AnnullaLavoroStampa();
    contesto.messaggi.mostra(
        MessaggioFileIlleggibile(percorso, motivo == kMotivoAccorciato ? kAccorciato : motivo,
                                 contesto.lavoro.nonStampato),
        kAvviso, Pulsanti::Ok, Icona::Avviso);
    return EsitoInvio::FileIlleggibile;
}

// False when the user has asked to stop: the job being built is withdrawn.
bool continua(const ContestoInvio& contesto, std::uintmax_t fatti, std::uintmax_t totale) {
    if (!contesto.progresso || contesto.progresso->avanza(fatti, totale)) return true;
    contesto.lavoro.AnnullaLavoroStampa();
    return false;
}

// What was sent. `stampate`: every job is at the device; otherwise they were sent, and the line
// before says where they wait.
std::string testoRiepilogo(const std::string& percorso, const std::string& stampante,
                           int copia, bool stampate) {
    return "Caricato il file " + percorso + "\r\ne inviato alla stampante " + stampante + ".\r\n" +
           (stampate ? "Stampate " : "Inviate ") + std::to_string(copia) + " copie.";
}

// Ends the job and, after the last copy, follows the command's jobs and shows the summary.
EsitoInvio concludi(const std::string& percorso, const ContestoInvio& contesto,
                    const std::string& nomeScelto, const char* nota) {
    if (!contesto.lavoro.ChiudiLavoroStampa()) return EsitoInvio::Fallito;
    if (contesto.copie == contesto.CopiaCorrente) {
        // Printed means at the device: a copy that never got there is told instead of a summary,
        // and one that still waits opens it, so that "printed" is never heard first.
        const EsitoConsegna consegna = contesto.lavoro.SeguiLavori(contesto.attesa);
        using Esito = EsitoConsegna::Esito;
        if (consegna.esito == Esito::NonArrivati) return EsitoInvio::NonArrivato;
        // A box that names no installed printer sent the job to the current one: name that one,
        // as the table summary does, so the summary says where the file really went.
        const std::string& stampante =
            nomeScelto.empty() ? contesto.lavoro.stampanteLavoro() : nomeScelto;
        const bool inCoda = consegna.esito == Esito::InCoda;
        const std::string testo =
            (inCoda ? consegna.inCoda + "\r\n" : "") +
            testoRiepilogo(percorso, stampante,
                           contesto.copieIntere > 0 ? contesto.copieIntere : contesto.CopiaCorrente,
                           !inCoda) +
            nota;
        contesto.messaggi.mostra(testo, kTitoloRiepilogo, Pulsanti::Ok,
                                 inCoda ? Icona::Avviso : Icona::Nessuna);
        if (inCoda) return EsitoInvio::InCoda;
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

// The text of a Unicode file in the embosser's code page, as the line reader reads it: a block of
// the file at a time, decoded and coded into the page, so the line rules apply to the codes that
// are sent. A failed read makes the stream bad, as BufferFile does; the reason stays in the file.
class BufferConvertito : public std::streambuf {
public:
    BufferConvertito(FileLettura& file, Codifica codifica, const PaginaCodici& pagina,
                     CaratteriSenzaCodice& senza)
        : file_(file), decodificatore_(codifica, pagina), pagina_(pagina), senza_(senza),
          blocco_(LettoreRighe::kBuffer), testo_(LettoreRighe::kBuffer + 1),
          codici_(LettoreRighe::kBuffer + 1) {}
    std::uintmax_t letti() const { return letti_; }  // bytes of the file read so far

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        // A block may give no code at all (the mark alone, a sequence cut at its end).
        while (!finito_) {
            const std::ptrdiff_t n = file_.leggi(blocco_.data(), blocco_.size());
            if (n < 0) throw std::ios_base::failure(file_.motivo());
            std::size_t caratteri = 0;
            if (n == 0) {
                std::u32string resto;
                decodificatore_.concludi(resto);
                caratteri = resto.copy(testo_.data(), testo_.size());
                finito_ = true;
            } else {
                letti_ += static_cast<std::uintmax_t>(n);
                caratteri = decodificatore_.decodifica(
                    std::string_view(blocco_.data(), static_cast<std::size_t>(n)), testo_.data());
            }
            pagina_.codifica(std::u32string_view(testo_.data(), caratteri), codici_.data(), senza_);
            if (caratteri > 0) {
                setg(codici_.data(), codici_.data(), codici_.data() + caratteri);
                return traits_type::to_int_type(*gptr());
            }
        }
        return traits_type::eof();
    }

private:
    FileLettura& file_;
    DecodificatoreTesto decodificatore_;
    const PaginaCodici& pagina_;
    CaratteriSenzaCodice& senza_;
    // Kept from block to block: one code point, then one code, for each byte of a block.
    std::vector<char> blocco_;
    std::vector<char32_t> testo_;
    std::vector<char> codici_;
    std::uintmax_t letti_ = 0;
    bool finito_ = false;
};

// A character named so that it can be read and said: itself, then its code point; the code
// point alone for one that shows nothing by itself.
std::string nomeCarattere(char32_t c) {
    return CarattereInvisibile(c) ? PuntoDiCodice(c)
                                  : CarattereInUtf8(c) + " (" + PuntoDiCodice(c) + ")";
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

std::optional<Classificazione> Classifica(std::istream& in, RegolaRighe regola,
                                          std::size_t dimensioneBuffer, Progresso* progresso,
                                          std::uintmax_t totale) {
    Classificatore classificatore(regola);
    std::vector<char> blocco(std::max<std::size_t>(dimensioneBuffer, 1));
    std::uintmax_t letti = 0;
    while (in.good()) {
        in.read(blocco.data(), static_cast<std::streamsize>(blocco.size()));
        if (in.bad()) return std::nullopt;
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0) break;
        letti += n;
        if (!classificatore.esamina(std::string_view(blocco.data(), n))) break;
        if (progresso && !progresso->avanza(letti, totale)) return std::nullopt;
    }
    return classificatore.risultato();
}

std::optional<Classificazione> ClassificaFile(const std::string& percorso, std::string* motivo,
                                              RegolaRighe regola, Progresso* progresso) {
    const auto esci = [&](std::string perche) -> std::optional<Classificazione> {
        if (motivo) *motivo = std::move(perche);
        return std::nullopt;
    };
    FileLettura file;
    if (std::string perche = file.apri(percorso); !perche.empty()) return esci(std::move(perche));
    // Straight from the file into one block: the pass is as fast as the reading.
    Classificatore classificatore(regola);
    std::vector<char> blocco(LettoreRighe::kBuffer);
    std::uintmax_t letti = 0;
    for (;;) {
        const std::ptrdiff_t n = leggiBlocco(file, blocco.data(), blocco.size());
        if (n < 0) return esci(file.motivo());
        if (n == 0) break;
        letti += static_cast<std::uintmax_t>(n);
        if (!classificatore.esamina(std::string_view(blocco.data(), static_cast<std::size_t>(n))))
            break;
        if (progresso && !progresso->avanza(letti, file.dimensione())) return esci({});
    }
    if (motivo) motivo->clear();
    return classificatore.risultato();
}

std::optional<bool> ContieneEscape(std::istream& in, RegolaRighe regola,
                                   std::size_t dimensioneBuffer, Progresso* progresso,
                                   std::uintmax_t totale) {
    const auto c = Classifica(in, regola, dimensioneBuffer, progresso, totale);
    if (!c) return std::nullopt;
    return c->escape;
}

std::optional<bool> ContieneEscape(const std::string& percorso, std::string* motivo,
                                   RegolaRighe regola, Progresso* progresso) {
    const auto c = ClassificaFile(percorso, motivo, regola, progresso);
    if (!c) return std::nullopt;
    return c->escape;
}

EsitoInvio StampaFileTesto(const std::string& percorso, const ContestoInvio& contesto,
                           RegolaRighe regola) {
    std::string nomeScelto;
    if (!contesto.lavoro.ApriLavoroStampa(contesto.testoBox, nomeScelto)) return EsitoInvio::NonAperto;
    const RitiroSeEccezione ritiro(contesto.lavoro);

    FileLettura file;
    if (const std::string perche = file.apri(percorso); !perche.empty())
        return fileIlleggibile(percorso, perche, contesto);
    file.soloDimensioneIniziale();
    // Text in Unicode goes out in the embosser's code page; any other file as its own bytes.
    CaratteriSenzaCodice senzaQui;
    CaratteriSenzaCodice& senza = contesto.senzaCodice ? *contesto.senzaCodice : senzaQui;
    senza = {};
    std::optional<BufferFile> comeE;
    std::optional<BufferConvertito> convertito;
    std::streambuf* buffer = nullptr;
    if (InUnicode(contesto.codifica) && contesto.pagina)
        buffer = &convertito.emplace(file, contesto.codifica, *contesto.pagina, senza);
    else
        buffer = &comeE.emplace(file);
    std::istream in(buffer);
    LettoreRighe lettore(in, regola);
    const auto letti = [&] { return convertito ? convertito->letti() : lettore.letti(); };
    RigaInUscita riga(contesto.lavoro);
    std::string_view pezzo;
    bool fineRiga = false;
    std::uintmax_t detti = 0;
    // A failed write ends the reading: the job is lost, and ChiudiLavoroStampa says so.
    while (riga.ok() && lettore.prossimo(pezzo, fineRiga)) {
        riga.aggiungi(pezzo);
        if (fineRiga) riga.chiudi();
        if (letti() != detti) {
            detti = letti();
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
    file.soloDimensioneIniziale();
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
    const PaginaCodici pagina = contesto.pagina ? *contesto.pagina : PaginaCodici::Predefinita();
    const auto esito = produttore.produci(
        percorso, contesto.codifica, pagina,
        [&](std::string_view dati) { return contesto.lavoro.ScriviStampante(dati); },
        contesto.progresso, motivo);
    switch (esito) {
    case ProduttoreInvio::Esito::Fatto: break;
    case ProduttoreInvio::Esito::Annullato:
        contesto.lavoro.AnnullaLavoroStampa();
        return EsitoInvio::Annullato;
    case ProduttoreInvio::Esito::FileIlleggibile: return fileIlleggibile(percorso, motivo, contesto);
    case ProduttoreInvio::Esito::NonProdotto:
        contesto.lavoro.AnnullaLavoroStampa();
        contesto.messaggi.mostra(motivo + "\r\n" +
                                     (contesto.lavoro.nonStampato.empty()
                                          ? "Il file non è stato inviato alla stampante."
                                          : contesto.lavoro.nonStampato),
                                 kAvviso, Pulsanti::Ok, Icona::Avviso);
        return EsitoInvio::NonProdotto;
    }
    return concludi(percorso, contesto, nomeScelto, ("\r\n" + produttore.nota()).c_str());
}

std::string MessaggioFileIlleggibile(const std::string& percorso, const std::string& motivo,
                                     const std::string& nonStampato) {
    return "Impossibile leggere il file " + percorso + " (" + motivo + ").\r\n" +
           (nonStampato.empty() ? "Il file non è stato inviato alla stampante." : nonStampato);
}

std::string MessaggioSenzaCodice(const std::string& percorso, const CaratteriSenzaCodice& senza,
                                 const PaginaCodici& pagina) {
    const bool uno = senza.quanti == 1;
    std::string testo = "Il file " + percorso + " contiene " + std::to_string(senza.quanti) +
                        (uno ? " carattere" : " caratteri") + " senza un codice nella code page " +
                        std::to_string(pagina.numero()) + " dell'embosser: " +
                        (uno ? "è stato inviato" : "sono stati inviati") + " come \"?\".\r\n" +
                        (senza.primi.size() == 1 ? "Carattere: " : "Caratteri: ");
    for (std::size_t i = 0; i < senza.primi.size(); ++i)
        testo += (i > 0 ? ", " : "") + nomeCarattere(senza.primi[i]);
    return testo + (senza.altri ? " e altri." : ".");
}

}  // namespace velmarin
