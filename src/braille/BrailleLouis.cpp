#include "BrailleLouis.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "CacheTabelle.h"
#include "CodiceEmbosser.h"
#include "ImpaginaDocumento.h"
#include "Lettori.h"
#include "Louis.h"
#include "TestoPiattaforma.h"
#include "Traduzione.h"

namespace velmarin {

namespace {

// The document read by its format's reader; false, with the sentence that tells why in
// `motivo`, when it cannot be read.
bool leggiDocumento(const std::string& percorso, Formato formato,
                    DestinazioneDocumento& destinazione, std::string& motivo) {
    const std::string problema = LeggiDocumento(percorso, formato, destinazione);
    if (problema.empty()) return true;
    motivo = "Il file " + percorso + " non si può leggere: " + problema + ".";
    return false;
}

NumerazionePagine numerazioneDi(const PaginaBraille& pagina) {
    NumerazionePagine n;
    n.braille = pagina.numeri == NumeroPagine::Alto    ? PosizioneNumero::Alto
                : pagina.numeri == NumeroPagine::Basso ? PosizioneNumero::Basso
                                                       : PosizioneNumero::Nessuna;
    n.stampa = pagina.pagineStampa;
    n.prima = pagina.primaPagina;
    n.fronteRetro = pagina.fronteRetro;
    return n;
}

// The summary's words on the pages' numbers: "" when they carry none.
std::string notaNumerazione(const PaginaBraille& pagina) {
    std::string s;
    auto parte = [&s](const std::string& p) { s += (s.empty() ? " (" : "; ") + p; };
    if (pagina.numeri != NumeroPagine::Nessuno) {
        parte(std::string("numero di pagina ") +
              (pagina.numeri == NumeroPagine::Alto ? "in alto" : "in basso") + ", dal " +
              std::to_string(pagina.primaPagina));
        const int testo = pagina.righe - 1;
        parte(std::to_string(testo) + (testo == 1 ? " riga" : " righe") +
              " di testo per pagina e una per il numero");
    }
    if (pagina.fronteRetro) parte("fronte e retro");
    return s.empty() ? s : s + ")";
}

std::string nomeFile(const std::string& percorso) {
    const auto barra = percorso.find_last_of(kSeparatori);
    return barra == std::string::npos ? percorso : percorso.substr(barra + 1);
}

// A display table by its name among liblouis's tables, or by a path of the user's.
std::string percorsoCodice(const std::string& codice) {
    if (nomeFile(codice) == codice) return louis::CartellaTabelle() + codice;
    return PercorsoAssoluto(codice);
}

class TraduzioneLouis : public TraduzioneBraille {
public:
    TraduzioneLouis(std::unique_ptr<TabellaPronta> tabella, std::string nome,
                    std::optional<CodiceEmbosser> codice, std::string nomeCodice,
                    PaginaBraille pagina)
        : tabella_(std::move(tabella)),
          nome_(std::move(nome)),
          codice_(std::move(codice)),
          nomeCodice_(std::move(nomeCodice)),
          pagina_(pagina) {}

    Esito produci(const std::string& percorso, Codifica codifica, const PaginaCodici& pagina,
                  const std::function<bool(std::string_view)>& scrivi, Progresso* progresso,
                  std::string& motivo) override {
        Traduttore traduttore(*tabella_, static_cast<std::size_t>(pagina_.celle),
                              static_cast<std::size_t>(pagina_.righe),
                              codice_ ? &*codice_ : nullptr, scrivi, numerazioneDi(pagina_));
        Esito esito = Esito::Fatto;
        if (EDocumento(formato_)) {
            ImpaginaDocumento impaginazione(traduttore);
            if (!leggiDocumento(percorso, formato_, impaginazione, motivo)) return Esito::NonProdotto;
            traduttore.fine();
            if (traduttore.fermato() && !traduttore.errore().empty()) {
                motivo = traduttore.errore();
                esito = Esito::NonProdotto;
            }
        } else {
            esito = TraduciFile(percorso, codifica, pagina, traduttore, progresso, motivo);
        }
        pagine_ = traduttore.pagine();
        tralasciati_ = traduttore.tralasciati();
        if (esito == Esito::NonProdotto)
            motivo = "Impossibile tradurre in braille il file " + percorso + ": " + motivo + ".";
        return esito;
    }

    void leggiCome(Formato formato) override { formato_ = formato; }

    std::string nota() const override {
        return (EDocumento(formato_) ? "Letto come " + NomeBreve(formato_) + " e tradotto"
                                     : std::string("Tradotto")) +
               " in braille con " + descrizione() + ": " + std::to_string(pagine_) +
               (pagine_ == 1 ? " pagina" : " pagine") + " per copia" + numerazione() + ".";
    }

    std::string numerazione() const override { return notaNumerazione(pagina_); }

    std::string descrizione() const override {
        return "la tabella " + nome_ +
               (codice_ ? ", codice dell'embosser " + nomeCodice_ : ", in braille Unicode");
    }

    long long pagine() const override { return pagine_; }

    std::string tralasciati() const override {
        if (tralasciati_.empty()) return {};
        long long totale = 0;
        for (const auto& [c, n] : tralasciati_) totale += n;
        std::string s = totale == 1
                            ? "Nella traduzione in braille è stato tralasciato 1 carattere che la "
                              "tabella " + nome_ + " non conosce: "
                            : "Nella traduzione in braille sono stati tralasciati " +
                                  std::to_string(totale) + " caratteri che la tabella " + nome_ +
                                  " non conosce: ";
        constexpr std::size_t kMostrati = 10;
        for (std::size_t i = 0; i < tralasciati_.size() && i < kMostrati; ++i) {
            const auto& [c, n] = tralasciati_[i];
            s += (i ? ", " : "") + DescriviCarattere(c);
            if (totale > 1) {
                s += ' ';
                s += std::to_string(n);
                s += n == 1 ? " volta" : " volte";
            }
        }
        if (tralasciati_.size() > kMostrati)
            s += ", e altri " + std::to_string(tralasciati_.size() - kMostrati) +
                 " caratteri diversi";
        return s + ".";
    }

private:
    std::unique_ptr<TabellaPronta> tabella_;
    std::string nome_;
    std::optional<CodiceEmbosser> codice_;
    std::string nomeCodice_;
    PaginaBraille pagina_;
    long long pagine_ = 0;
    Tralasciati tralasciati_;
    Formato formato_ = Formato::Testo;
};

// A document in characters of the embosser's code page.
class ImpaginazioneCaratteri : public TraduzioneBraille {
public:
    ImpaginazioneCaratteri(PaginaBraille pagina, const PaginaCodici& codici)
        : pagina_(pagina), codici_(codici) {}

    Esito produci(const std::string& percorso, Codifica, const PaginaCodici&,
                  const std::function<bool(std::string_view)>& scrivi, Progresso*,
                  std::string& motivo) override {
        percorso_ = percorso;
        ScrittoreCaratteri scrittore(static_cast<std::size_t>(pagina_.celle),
                                     static_cast<std::size_t>(pagina_.righe), codici_, scrivi,
                                     numerazioneDi(pagina_));
        ImpaginaDocumento impaginazione(scrittore);
        if (!leggiDocumento(percorso, formato_, impaginazione, motivo)) return Esito::NonProdotto;
        scrittore.fine();
        pagine_ = scrittore.pagine();
        senza_ = scrittore.senzaCodice();
        if (scrittore.fermato() && !scrittore.errore().empty()) {
            motivo = "Impossibile impaginare il file " + percorso + ": " + scrittore.errore() + ".";
            return Esito::NonProdotto;
        }
        return Esito::Fatto;
    }
    std::string nota() const override {
        return "Letto come " + NomeBreve(formato_) + " e impaginato in caratteri: " +
               std::to_string(pagine_) + (pagine_ == 1 ? " pagina" : " pagine") + " per copia" +
               numerazione() + ".";
    }
    std::string descrizione() const override {
        return "i caratteri della code page " + std::to_string(codici_.numero());
    }
    long long pagine() const override { return pagine_; }
    void leggiCome(Formato formato) override { formato_ = formato; }
    std::string numerazione() const override { return notaNumerazione(pagina_); }
    std::string tralasciati() const override {
        return senza_.quanti ? MessaggioSenzaCodice(percorso_, senza_, codici_) : std::string();
    }

private:
    PaginaBraille pagina_;
    const PaginaCodici& codici_;
    Formato formato_ = Formato::Testo;
    long long pagine_ = 0;
    CaratteriSenzaCodice senza_;
    std::string percorso_;
};

}  // namespace

std::unique_ptr<TraduzioneBraille> BrailleLouis::preparaCaratteri(PaginaBraille pagina,
                                                                  const PaginaCodici& codici) {
    return std::make_unique<ImpaginazioneCaratteri>(pagina, codici);
}


BrailleLouis::BrailleLouis(std::string fileCache) : fileCache_(std::move(fileCache)) {}

BrailleLouis::~BrailleLouis() {
    if (filo_.joinable()) filo_.join();
}

std::string BrailleLouis::FileCache(const std::string& cartellaCache) {
    if (cartellaCache.empty()) return {};
    const char ultimo = cartellaCache.back();
    return cartellaCache + (ultimo == '/' || ultimo == '\\' ? "" : "/") + "tabelle-braille.txt";
}

std::vector<VoceTabella> BrailleLouis::carica() const {
    if (!louis::Disponibile()) return {};
    // The key is taken before the scan: tables that change meanwhile make the next run's key
    // differ, never a stale list pass for a new one.
    const std::string chiave = ChiaveTabelle(louis::Versione(), louis::CartelleTabelle());
    return OrdinaTabelle(MetadatiConCache(fileCache_, chiave, [] { return louis::ElencoTabelle(); }));
}

void BrailleLouis::preparaElenco(std::function<void()> pronto) {
    std::unique_lock<std::mutex> blocco(m_);
    if (pronto && pronto_) {
        blocco.unlock();
        pronto();
        return;
    }
    if (pronto) avviso_ = std::move(pronto);
    if (avviato_) return;
    avviato_ = true;
    filo_ = std::thread([this] { compila(); });
}

void BrailleLouis::compila() {
    try {
        promessa_.set_value(carica());
    } catch (...) {
        promessa_.set_exception(std::current_exception());
    }
    std::function<void()> avviso;
    {
        std::lock_guard<std::mutex> b(m_);
        pronto_ = true;
        avviso = std::move(avviso_);
    }
    if (avviso) avviso();
}

const char* BrailleLouis::CodicePredefinito(bool ottoPunti) {
    return ottoPunti ? "text_nabcc.dis" : "en-us-brf.dis";
}

const std::vector<VoceTabella>& BrailleLouis::elenco() {
    // Asked for before anyone had it prepared (the command line): made on this thread, which
    // would only wait for another. A process that starts no thread also keeps the C library's
    // stdio and allocations free of locks, and liblouis reads the tables' metadata with getc.
    bool qui = false;
    {
        std::lock_guard<std::mutex> b(m_);
        qui = !avviato_;
        avviato_ = true;
    }
    if (qui) compila();
    return elenco_.get();
}

std::vector<TabellaBraille> BrailleLouis::tabelle() {
    std::vector<TabellaBraille> r;
    for (const VoceTabella& v : elenco()) r.push_back(v.tabella);
    return r;
}

std::optional<TabellaBraille> BrailleLouis::ritrova(const std::string& ricerca,
                                                    const std::string& file) {
    if (const VoceTabella* v = CercaFile(elenco(), file)) return v->tabella;
    if (ricerca.empty()) return std::nullopt;
    // The file is gone (liblouis renames its tables now and then): its query finds the table
    // that stands for it now.
    if (const auto trovata = louis::TrovaTabella(ricerca))
        if (const VoceTabella* v = CercaFile(elenco(), *trovata)) return v->tabella;
    return std::nullopt;
}

std::optional<TabellaBraille> BrailleLouis::ritrovaSubito(const std::string& ricerca,
                                                         const std::string& file) {
    bool pronto = false;
    {
        std::lock_guard<std::mutex> b(m_);
        pronto = pronto_;
    }
    std::error_code ec;
    const std::filesystem::path p(file);
    if (pronto || file.empty() || !std::filesystem::is_regular_file(p, ec) ||
        !louis::Disponibile())
        return ritrova(ricerca, file);
    // Only a table of the folders the list is made of: any other is for the list to judge.
    const auto cartelle = louis::CartelleTabelle();
    if (std::find(cartelle.begin(), cartelle.end(), p.parent_path().string()) == cartelle.end())
        return ritrova(ricerca, file);
    const louis::Metadati m = louis::MetadatiDi(file);
    if (m.lingua.empty() && m.nomeIndice.empty() && m.nomeVisualizzato.empty())
        return ritrova(ricerca, file);
    return TabellaBraille{NomeItaliano(m), RicercaDi(m), file};
}

std::optional<TabellaBraille> BrailleLouis::cerca(const std::string& nome) {
    if (const VoceTabella* v = CercaNome(elenco(), nome)) return v->tabella;
    if (nome.find(':') == std::string::npos) return std::nullopt;
    if (const auto trovata = louis::TrovaTabella(nome))
        if (const VoceTabella* v = CercaFile(elenco(), *trovata)) return v->tabella;
    return std::nullopt;
}

std::vector<CodiceCandidato> BrailleLouis::codiciEmbosser() {
    if (!louis::Disponibile()) return {};
    if (!codici_) codici_ = CodiciEmbosser();
    return *codici_;
}

std::unique_ptr<TraduzioneBraille> BrailleLouis::prepara(const TabellaBraille& tabella,
                                                         const UscitaBraille& uscita,
                                                         PaginaBraille pagina,
                                                         std::string& errore) {
    std::string motivo;
    if (!louis::Disponibile(&motivo)) {
        errore = "La traduzione in braille non è disponibile: " + motivo + ".";
        return nullptr;
    }
    const VoceTabella* voce = CercaFile(elenco(), tabella.file);
    const louis::Metadati metadati = voce ? voce->metadati : louis::Metadati{};
    const bool ottoPunti = voce && voce->ottoPunti();
    auto pronta = TabellaPronta::Prepara(tabella.file, metadati.lingua, metadati.regione, motivo);
    if (!pronta) {
        errore = "La tabella braille " + tabella.nome + " (" + tabella.file +
                 ") non si può usare: " + motivo + ".";
        return nullptr;
    }
    std::optional<CodiceEmbosser> codice;
    std::string nomeCodice;
    if (!uscita.unicode) {
        nomeCodice = uscita.codice.empty() ? CodicePredefinito(ottoPunti) : uscita.codice;
        const std::string percorso = percorsoCodice(nomeCodice);
        if (std::string perche = louis::Prepara(percorso); !perche.empty()) {
            errore = "Il codice dell'embosser " + nomeCodice + " non si può usare: " + perche + ".";
            return nullptr;
        }
        codice = CodiceEmbosser::DaTabella(percorso);
        if (!codice || !codice->seiPunti()) {
            errore = "Il codice dell'embosser " + nomeCodice +
                     " non dà un byte a ogni cella di 6 punti: non è una tabella dell'embosser "
                     "(una tabella di visualizzazione .dis di liblouis).";
            return nullptr;
        }
        if (ottoPunti && !codice->ottoPunti()) {
            errore = "La tabella braille " + tabella.nome + " è a 8 punti, e il codice "
                     "dell'embosser " + nomeCodice + " ha solo le celle di 6 punti: serve un "
                     "codice a 8 punti, per esempio " + CodicePredefinito(true) + ".";
            return nullptr;
        }
        if (nomeCodice.find_first_of(kSeparatori) == std::string::npos) nomeCodice = nomeFile(percorso);
    }
    return std::make_unique<TraduzioneLouis>(std::move(pronta),
                                             tabella.nome + " (" + nomeFile(tabella.file) + ")",
                                             std::move(codice), nomeCodice, pagina);
}

}  // namespace velmarin
