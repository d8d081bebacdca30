#include "FinestraTerminale.h"

#include <chrono>
#include <filesystem>
#include <optional>

#include "Avanzamento.h"
#include "CommonDialog.h"
#include "DescrizioneFinestra.h"
#include "Istanza.h"
#include "Invio.h"
#include "PaginaCodici.h"
#include "TestoPiattaforma.h"

namespace velmarin {

namespace {

using Orologio = std::chrono::steady_clock;

// The boxes' texts break lines with CR LF; a terminal with LF.
std::string righeTerminale(const std::string& testo) {
    std::string s;
    s.reserve(testo.size() + 1);
    for (std::size_t i = 0; i < testo.size(); ++i) {
        if (testo[i] == '\r' && i + 1 < testo.size() && testo[i + 1] == '\n') continue;
        s += testo[i];
    }
    return s + "\n";
}

// A command from the command line never holds the single-instance right: it writes no settings.
class IstanzaLibera : public Istanza {
public:
    EsitoIstanza acquisisci() override { return EsitoIstanza::Unica; }
};

int statoDi(EsitoComando esito) {
    switch (esito) {
    case EsitoComando::Riuscito: return kUscitaFatto;
    case EsitoComando::Rifiutato: return kUscitaRifiutato;
    case EsitoComando::ErroreStampa: return kUscitaStampa;
    case EsitoComando::ErroreFile: return kUscitaFile;
    case EsitoComando::Imprevisto: return kUscitaImprevisto;
    }
    return kUscitaImprevisto;
}

}  // namespace

// The box of long work on a terminal: a line on standard error now and then, and only when
// someone reads it there (a log or a pipe gets none). Lines, never a line rewritten in place,
// so that a screen reader or a braille display gets each once. Ctrl+C is its "Annulla".
class FinestraTerminale::Progresso : public Avanzamento {
public:
    explicit Progresso(Terminale& terminale) : terminale_(terminale) {}

    void apri(const std::string&, const std::string& testo, int) override {
        aperto_ = Orologio::now();
        ultima_.reset();
        aggiorna(testo, 0);
    }
    void aggiorna(const std::string& testo, int) override {
        if (!terminale_.erroreInterattivo()) return;
        const auto ora = Orologio::now();
        // Work that ends within a second says nothing; longer work every few seconds.
        if (ultima_ ? ora - *ultima_ < kOgni : ora - aperto_ < kPrima) return;
        ultima_ = ora;
        terminale_.scriviErrore(testo + "\n");
    }
    bool annullato() override { return terminale_.interrotto(); }
    void chiudi() override {}

private:
    static constexpr auto kPrima = std::chrono::seconds(1);
    static constexpr auto kOgni = std::chrono::seconds(5);
    Terminale& terminale_;
    Orologio::time_point aperto_;
    std::optional<Orologio::time_point> ultima_;
};

// No chooser: the files come from the command line.
class FinestraTerminale::NessunSelettore : public SelettoreFile {
public:
    int GetOpenFileName(RecordApertura&) override { return 0; }
};

FinestraTerminale::FinestraTerminale(Terminale& terminale, bool si)
    : terminale_(terminale),
      si_(si),
      progresso_(std::make_unique<Progresso>(terminale)),
      selettore_(std::make_unique<NessunSelettore>()) {
    for (Controllo c : {Controllo::ComboStampanti, Controllo::TxtCaratteri, Controllo::TxtRighe,
                        Controllo::txtCopie})
        testi_.emplace(c, controlloFinestra(c).testo);
}

FinestraTerminale::~FinestraTerminale() = default;

std::string FinestraTerminale::testo(Controllo c) const { return testi_.at(c); }

void FinestraTerminale::impostaTesto(Controllo c, const std::string& t) { testi_[c] = t; }

void FinestraTerminale::aggiungiStampante(const std::string& nome) { stampanti_.push_back(nome); }

SelettoreFile& FinestraTerminale::selettoreFile() { return *selettore_; }

Avanzamento& FinestraTerminale::avanzamento() { return *progresso_; }

bool FinestraTerminale::mostra(const std::string& testo, const std::string& titolo,
                               Pulsanti pulsanti, Icona) {
    if (pulsanti == Pulsanti::OkAnnulla) {
        if (si_) return true;
        terminale_.scriviErrore(righeTerminale(testo));
        return terminale_.conferma();
    }
    if (titolo == kTitoloRiepilogo)
        terminale_.scriviUscita(righeTerminale(testo));
    else
        terminale_.scriviErrore("velmarin: " + righeTerminale(testo));
    return true;
}

std::string FileTradotto(const std::string& percorso, bool unicode) {
    std::filesystem::path p = percorsoFile(percorso);
    p.replace_extension(unicode ? ".braille.txt" : ".brf");
    return testoDelPercorso(p);
}

int EseguiRigaDiComando(const RichiestaRiga& richiesta, Spooler& spooler,
                        const AmbienteApplicazione& ambiente, Terminale& terminale,
                        Braille* braille) {
    using Azione = RichiestaRiga::Azione;
    switch (richiesta.azione) {
    case Azione::Aiuto: terminale.scriviUscita(TestoAiuto()); return kUscitaFatto;
    case Azione::Versione: terminale.scriviUscita(TestoVersione() + "\n"); return kUscitaFatto;
    case Azione::Errore:
        terminale.scriviErrore("velmarin: " + richiesta.errore + "\nVedere: velmarin --help\n");
        return kUscitaRiga;
    case Azione::Finestra: return kUscitaImprevisto;  // the window is not started from here
    case Azione::Tabella:
    case Azione::Invia:
    case Azione::Stampanti:
    case Azione::TabelleBraille:
    case Azione::Traduci: break;
    }
    const bool chiedeBraille = richiesta.azione == Azione::TabelleBraille ||
                               richiesta.azione == Azione::Traduci || richiesta.braille ||
                               richiesta.codiceBraille;
    if (chiedeBraille && !braille) {
        terminale.scriviErrore("velmarin: la traduzione in braille non c'è in questa versione di "
                               "Velmarin: c'è solo su Linux.\n");
        return kUscitaRiga;
    }

    // A code page the embosser cannot be given is refused before anything is read or asked.
    if (richiesta.codePage && !PaginaCodici::DaNome(*richiesta.codePage)) {
        terminale.scriviErrore("velmarin: la code page \"" + *richiesta.codePage +
                               "\" non è una code page a un byte conosciuta (per esempio 1252, "
                               "850, 437).\n");
        return kUscitaRifiutato;
    }

    FinestraTerminale finestra(terminale, richiesta.si);
    IstanzaLibera istanza;
    FormStampa form(finestra, spooler, istanza, ambiente);
    form.braille = braille;
    // The terminal's box decides for itself when a line is due; Ctrl+C is heard from the start.
    form.ritardoAvanzamento = std::chrono::milliseconds(0);
    if (richiesta.codePage) form.CodePageRichiesta = *richiesta.codePage;
    if (!form.Form_Load()) return kUscitaImprevisto;

    if (richiesta.azione == Azione::Stampanti) {
        const std::string& predefinita = form.Modulo1().StampantePredefinita();
        for (const std::string& nome : finestra.stampanti())
            terminale.scriviUscita(nome + (nome == predefinita ? " (predefinita)" : "") + "\n");
        if (!finestra.stampanti().empty()) return kUscitaFatto;
        const Ricerca r = spooler.almenoUna();
        if (!r.esito.ok()) {
            terminale.scriviErrore("velmarin: impossibile elencare le stampanti: " +
                                   r.esito.motivo + ".\n");
            return kUscitaStampa;
        }
        terminale.scriviErrore("velmarin: non è installata nessuna stampante.\n");
        return kUscitaFatto;
    }

    if (richiesta.azione == Azione::TabelleBraille) {
        const std::vector<TabellaBraille> tabelle = braille->tabelle();
        for (const TabellaBraille& t : tabelle) {
            const auto barra = t.file.find_last_of('/');
            terminale.scriviUscita(t.nome + "\t" + t.file.substr(barra + 1) + "\t" + t.ricerca + "\n");
        }
        if (!tabelle.empty()) return kUscitaFatto;
        terminale.scriviErrore("velmarin: non si trova nessuna tabella braille (il pacchetto "
                               "liblouis-data è installato?).\n");
        return kUscitaRifiutato;
    }
    if (richiesta.braille) {
        std::string nome = kNessunaTraduzione;
        std::string minuscolo = *richiesta.braille;
        for (char& c : minuscolo)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (minuscolo != "nessuna traduzione") {
            const auto t = braille->cerca(*richiesta.braille);
            if (!t) {
                terminale.scriviErrore("velmarin: non c'è una tabella braille \"" +
                                       *richiesta.braille +
                                       "\".\nL'elenco: velmarin tabelle-braille\n");
                return kUscitaRifiutato;
            }
            nome = t->nome;
        }
        finestra.impostaTabellaBraille(nome);
    }
    if (richiesta.codiceBraille) form.CodiceBraille = *richiesta.codiceBraille;
    if (richiesta.stampante) finestra.impostaTesto(Controllo::ComboStampanti, *richiesta.stampante);
    if (richiesta.caratteri) finestra.impostaTesto(Controllo::TxtCaratteri, *richiesta.caratteri);
    if (richiesta.righe) finestra.impostaTesto(Controllo::TxtRighe, *richiesta.righe);
    if (richiesta.copie) finestra.impostaTesto(Controllo::txtCopie, *richiesta.copie);

    int stato = kUscitaFatto;
    if (richiesta.azione == Azione::Tabella) {
        stato = statoDi(form.CmdStampa_Click());
    } else if (richiesta.azione == Azione::Traduci) {
        for (const std::string& file : richiesta.file) {
            if (terminale.interrotto()) break;
            const int questo = statoDi(form.TraduciInFile(
                file, richiesta.uscita ? *richiesta.uscita : FileTradotto(file, richiesta.unicode),
                richiesta.unicode));
            if (stato == kUscitaFatto) stato = questo;
        }
    } else {
        stato = statoDi(form.CaricaFileDati(
            richiesta.file, [&](std::size_t i, std::size_t n, const std::string& percorso) {
                // Ctrl+C stops the files still to come too.
                if (terminale.interrotto()) return false;
                // Which file the next confirmation is about.
                if (n > 1 && !richiesta.si)
                    terminale.scriviErrore("File " + std::to_string(i + 1) + " di " +
                                           std::to_string(n) + ": " + percorso + "\n");
                return true;
            }));
    }
    return terminale.interrotto() ? kUscitaInterrotto : stato;
}

}  // namespace velmarin
