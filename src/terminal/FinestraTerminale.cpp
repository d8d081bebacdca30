#include "FinestraTerminale.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>

#include "Avanzamento.h"
#include "CommonDialog.h"
#include "DescrizioneFinestra.h"
#include "Istanza.h"
#include "Invio.h"
#include "PaginaCodici.h"
#include "RiconoscimentoCodice.h"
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

// The one question that a command asks the print server before anything else, on a thread of
// its own: on a terminal the user hears once that the server is slow to answer, while the
// spooler's own timeout bounds the wait.
template <class Domanda>
auto chiediAlServer(Terminale& terminale, Domanda domanda) {
    auto risposta = std::async(std::launch::async, std::move(domanda));
    if (risposta.wait_for(std::chrono::seconds(1)) == std::future_status::timeout &&
        terminale.erroreInterattivo())
        terminale.scriviErrore(
            "Il server di stampa non risponde ancora: Velmarin attende qualche secondo.\n");
    return risposta.get();
}

// The installed printers, one a line after a line of their own, the default marked.
std::string elencoInstallate(const ElencoStampanti& elenco) {
    std::string testo = "\r\nLe stampanti installate sono:";
    for (const std::string& nome : elenco.nomi)
        testo += "\r\n  " + nome + (nome == elenco.predefinita ? " (predefinita)" : "");
    return testo;
}

int statoDi(EsitoComando esito) {
    switch (esito) {
    case EsitoComando::Riuscito: return kUscitaFatto;
    case EsitoComando::InCoda: return kUscitaInCoda;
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

    void apri(const std::string&, const std::string& testo, int percento) override {
        aperto_ = Orologio::now();
        ultima_.reset();
        aggiorna(testo, percento);
    }
    void aggiorna(const std::string& testo, int percento) override {
        const auto ora = Orologio::now();
        if (percento < 0) {
            // A wait of unknown length (the printer's confirmation): its text is said once,
            // when it has lasted a second, whatever was said just before it.
            if (testo != attesa_) {
                attesa_ = testo;
                inizioAttesa_ = ora;
                attesaDetta_ = false;
            }
            diAttesa(ora);
            return;
        }
        attesa_.clear();
        if (!terminale_.erroreInterattivo()) return;
        // Work that ends within a second says nothing; longer work every few seconds.
        if (ultima_ ? ora - *ultima_ < kOgni : ora - aperto_ < kPrima) return;
        ultima_ = ora;
        terminale_.scriviErrore(testo + "\n");
    }
    // Asked at every step: the wait's text comes due while nothing else changes.
    bool annullato() override {
        diAttesa(Orologio::now());
        return terminale_.interrotto();
    }
    void chiudi() override {}
    std::string comandoAnnulla() const override { return "Ctrl+C"; }

private:
    void diAttesa(Orologio::time_point ora) {
        if (attesa_.empty() || attesaDetta_ || ora - inizioAttesa_ < kPrima) return;
        attesaDetta_ = true;
        if (terminale_.erroreInterattivo()) terminale_.scriviErrore(attesa_ + "\n");
    }

    static constexpr auto kPrima = std::chrono::seconds(1);
    static constexpr auto kOgni = std::chrono::seconds(5);
    Terminale& terminale_;
    Orologio::time_point aperto_;
    std::optional<Orologio::time_point> ultima_;
    std::string attesa_;  // the text of the wait under way, "" when none
    Orologio::time_point inizioAttesa_;
    bool attesaDetta_ = false;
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
        if (terminale_.conferma()) return true;
        // A status alone would leave whoever typed the key wondering.
        terminale_.scriviErrore(titolo == kTitoloRiconoscimento
                                    ? "Annullato: il codice dell'embosser non è cambiato.\n"
                                    : "Annullato: non è stato stampato nulla.\n");
        return false;
    }
    if (titolo == kTitoloRiepilogo)
        terminale_.scriviUscita(righeTerminale(testo));
    else
        terminale_.scriviErrore(righeTerminale(testo));
    return true;
}

std::optional<std::string> FinestraTerminale::chiediCella(const std::string& domanda,
                                                          const std::string& avviso) {
    if (!avviso.empty()) terminale_.scriviErrore(righeTerminale(avviso));
    terminale_.scriviErrore(righeTerminale(domanda));
    return terminale_.leggiRiga();
}

std::string FileTradotto(const std::string& percorso, bool unicode) {
    std::filesystem::path p = percorsoFile(percorso);
    p.replace_extension(unicode ? ".braille.txt" : ".brf");
    return testoDelPercorso(p);
}

namespace {
int eseguiRiga(const RichiestaRiga& richiesta, Spooler& spooler,
               const AmbienteApplicazione& ambiente, Terminale& terminale, Braille* braille);
}  // namespace

int EseguiRigaDiComando(const RichiestaRiga& richiesta, Spooler& spooler,
                        const AmbienteApplicazione& ambiente, Terminale& terminale,
                        Braille* braille) {
    const int stato = eseguiRiga(richiesta, spooler, ambiente, terminale, braille);
    // A list or a summary that never reached its reader is not done.
    const std::string perche = terminale.erroreUscita();
    if (perche.empty()) return stato;
    terminale.scriviErrore("impossibile scrivere sullo standard output (" + perche +
                           "): quanto il comando doveva scrivere è andato perso.\n");
    return stato == kUscitaFatto || stato == kUscitaInCoda ? kUscitaFile : stato;
}

namespace {
int eseguiRiga(const RichiestaRiga& richiesta, Spooler& spooler,
               const AmbienteApplicazione& ambiente, Terminale& terminale, Braille* braille) {
    using Azione = RichiestaRiga::Azione;
    switch (richiesta.azione) {
    case Azione::Aiuto: terminale.scriviUscita(TestoAiuto()); return kUscitaFatto;
    case Azione::Versione: terminale.scriviUscita(TestoVersione() + "\n"); return kUscitaFatto;
    case Azione::Errore:
        terminale.scriviErrore(richiesta.errore + "\nVedere: velmarin --help\n");
        return kUscitaRiga;
    case Azione::Finestra: return kUscitaImprevisto;  // the window is not started from here
    case Azione::Tabella:
    case Azione::Invia:
    case Azione::Stampanti:
    case Azione::TabelleBraille:
    case Azione::Traduci:
    case Azione::RiconosciCodice: break;
    }
    const bool chiedeBraille = richiesta.azione == Azione::TabelleBraille ||
                               richiesta.azione == Azione::Traduci ||
                               richiesta.azione == Azione::RiconosciCodice || richiesta.braille ||
                               richiesta.codiceBraille || richiesta.numeriPagina ||
                               richiesta.pagineStampa || richiesta.primaPagina ||
                               richiesta.fronteRetro;
    if (chiedeBraille && !braille) {
        terminale.scriviErrore("la traduzione in braille non c'è in questa versione di Velmarin.\n");
        return kUscitaRiga;
    }

    // A code page the embosser cannot be given is refused before anything is read or asked.
    if (richiesta.codePage && !PaginaCodici::DaNome(*richiesta.codePage)) {
        terminale.scriviErrore("la code page \"" + *richiesta.codePage +
                               "\" non è una code page a un byte conosciuta (per esempio 1252, "
                               "850, 437).\n");
        return kUscitaRifiutato;
    }

    auto avvisa = [&](const std::string& testo) { terminale.scriviErrore(righeTerminale(testo)); };
    // The printer is settled before the user is asked anything or anything is sent. A script
    // means the printer it names: a name that is not exactly an installed printer's sends
    // nothing (the window's box, instead, falls back on the start-up printer). A command that
    // names its printer asks for that one alone; the others ask for the list, once.
    ElencoStampanti elenco;
    // Translating into a file, listing the tables or recognising the code prints nothing.
    const bool stampa = richiesta.azione != Azione::Traduci &&
                        richiesta.azione != Azione::TabelleBraille &&
                        richiesta.azione != Azione::RiconosciCodice;
    if (stampa && richiesta.stampante && richiesta.azione != Azione::Stampanti) {
        const std::string& nome = *richiesta.stampante;
        const Ricerca r = chiediAlServer(terminale, [&] { return spooler.cerca(nome); });
        if (!r.esito.ok()) {
            avvisa(MessaggioSpoolerMuto(r.esito));
            return kUscitaStampa;
        }
        if (!r.installata) {
            const ElencoStampanti tutte = spooler.elencoConPredefinita();
            std::string testo = "La stampante \"" + nome +
                                "\" non è installata: non è stato stampato nulla.";
            if (!tutte.nomi.empty())
                testo += elencoInstallate(tutte);
            else if (tutte.esito.ok())
                testo += "\r\n" + MessaggioNessunaStampante(spooler);
            avvisa(testo);
            return kUscitaStampa;
        }
    } else if (stampa) {
        elenco = chiediAlServer(terminale, [&] { return spooler.elencoConPredefinita(); });
        if (!elenco.esito.ok()) {
            avvisa(richiesta.azione == Azione::Stampanti
                       ? "Impossibile elencare le stampanti: " + elenco.esito.motivo + "." +
                             (elenco.esito.rimedio.empty() ? "" : "\r\n" + elenco.esito.rimedio)
                       : MessaggioSpoolerMuto(elenco.esito));
            return kUscitaStampa;
        }
        if (richiesta.azione != Azione::Stampanti && elenco.nomi.empty()) {
            avvisa(MessaggioNessunaStampante(spooler));
            return kUscitaStampa;
        }
        if (richiesta.azione != Azione::Stampanti && elenco.predefinita.empty()) {
            avvisa("Non c'è una stampante predefinita: non è stato stampato nulla.\r\n"
                   "Indicare la stampante con --stampante NOME, per esempio --stampante " +
                   elenco.nomi.front() + "." + elencoInstallate(elenco));
            return kUscitaStampa;
        }
    }

    FinestraTerminale finestra(terminale, richiesta.si);
    IstanzaLibera istanza;
    FormStampa form(finestra, spooler, istanza, ambiente);
    form.braille = braille;
    // Only a command that translates looks for the table the settings keep.
    form.sceltaBrailleAlBisogno = true;
    // The terminal's box decides for itself when a line is due; Ctrl+C is heard from the start.
    form.ritardoAvanzamento = std::chrono::milliseconds(0);
    form.elencoAvvio = [&elenco] { return elenco; };
    if (richiesta.codePage) form.CodePageRichiesta = *richiesta.codePage;
    // The printer was settled above: one gone by the time a job begins is told, never replaced.
    form.Modulo1().nomeEsatto = true;
    form.scriveImpostazioni = false;
    if (!form.Form_Load()) return kUscitaImprevisto;

    if (richiesta.azione == Azione::Stampanti) {
        const std::string& predefinita = form.Modulo1().StampantePredefinita();
        for (const std::string& nome : finestra.stampanti())
            terminale.scriviUscita(nome + (nome == predefinita ? " (predefinita)" : "") + "\n");
        if (finestra.stampanti().empty())
            avvisa("Non è installata nessuna stampante.\r\n" + spooler.comeAggiungereStampante());
        return kUscitaFatto;
    }

    if (richiesta.azione == Azione::TabelleBraille) {
        const std::vector<TabellaBraille> tabelle = braille->tabelle();
        for (const TabellaBraille& t : tabelle) {
            const auto barra = t.file.find_last_of(kSeparatori);
            terminale.scriviUscita(t.nome + "\t" + t.file.substr(barra + 1) + "\t" + t.ricerca + "\n");
        }
        if (!tabelle.empty()) return kUscitaFatto;
#ifdef _WIN32
        terminale.scriviErrore("non si trova nessuna tabella braille (c'è la cartella tables "
                               "accanto a velmarin.exe?).\n");
#else
        terminale.scriviErrore("non si trova nessuna tabella braille (il pacchetto liblouis-data "
                               "è installato?).\n");
#endif
        return kUscitaRifiutato;
    }
    if (richiesta.braille) {
        std::optional<TabellaBraille> tabella;
        std::string minuscolo = *richiesta.braille;
        for (char& c : minuscolo)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (minuscolo != "nessuna traduzione") {
            tabella = braille->cerca(*richiesta.braille);
            if (!tabella) {
                terminale.scriviErrore("non c'è una tabella braille \"" +
                                       *richiesta.braille +
                                       "\".\nL'elenco: velmarin tabelle-braille\n");
                return kUscitaRifiutato;
            }
        } else if (richiesta.azione == Azione::Traduci) {
            // traduci always writes braille: taken at its word, "no translation" would have
            // given the first table's braille instead.
            terminale.scriviErrore("traduci scrive il braille di una tabella: \"" +
                                   *richiesta.braille +
                                   "\" non è una tabella.\nL'elenco: velmarin tabelle-braille\n");
            return kUscitaRifiutato;
        }
        form.ScegliTabellaBraille(tabella);
    }
    if (richiesta.codiceBraille) form.CodiceBraille = *richiesta.codiceBraille;
    {
        NumerazioneFinestra n = finestra.numerazione();
        if (richiesta.numeriPagina) n.numeri = *richiesta.numeriPagina;
        if (richiesta.pagineStampa) n.pagineStampa = *richiesta.pagineStampa == "si";
        if (richiesta.primaPagina) n.primaPagina = *richiesta.primaPagina;
        if (richiesta.fronteRetro) n.fronteRetro = *richiesta.fronteRetro;
        finestra.impostaNumerazione(n);
    }
    if (richiesta.stampante) finestra.impostaTesto(Controllo::ComboStampanti, *richiesta.stampante);
    if (richiesta.caratteri) finestra.impostaTesto(Controllo::TxtCaratteri, *richiesta.caratteri);
    if (richiesta.righe) finestra.impostaTesto(Controllo::TxtRighe, *richiesta.righe);
    if (richiesta.copie) finestra.impostaTesto(Controllo::txtCopie, *richiesta.copie);

    int stato = kUscitaFatto;
    if (richiesta.azione == Azione::RiconosciCodice) {
        stato = statoDi(form.RiconosciCodice(richiesta.risposte ? &*richiesta.risposte : nullptr));
    } else if (richiesta.azione == Azione::Tabella) {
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
}  // namespace

}  // namespace velmarin
