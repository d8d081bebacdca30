#include "LavoroStampa.h"

#include <algorithm>
#include <thread>

#include "Versione.h"

namespace velmarin {

namespace {
const char* const kNonRiconosciuta = "The Printer Name you typed wasn't recognized.";
const char* const kNomeDocumento = "Tabella Braille su ";

using Orologio = std::chrono::steady_clock;
using Fase = StatoConsegna::Fase;
// Most jobs reach their device within a few milliseconds: the looks come soon after each other
// at first, then each a quarter later than the last (so the summary comes at most a quarter of
// the wait after the job got there), and never more than a quarter of a second apart. Between
// looks the window's events go through every few hundredths.
constexpr std::chrono::milliseconds kPrimoSguardo{2};
constexpr std::chrono::milliseconds kSguardoPiuRado{250};
constexpr std::chrono::milliseconds kPassoAttesa{20};

// Who the sentence is about: the only job of a command, or k of its n jobs.
struct Soggetto {
    std::string testo;  // "Il lavoro", "Un lavoro su 3", "2 lavori su 3"
    bool plurale = false;
};
Soggetto soggetto(std::size_t k, std::size_t n, const char* dopoLavoro) {
    const std::string su = " su " + std::to_string(n);
    if (n == 1) return {std::string("Il lavoro") + dopoLavoro, false};
    if (k == 1) return {std::string("Un lavoro") + dopoLavoro + su, false};
    return {std::to_string(k) + " lavori" + dopoLavoro + su, true};
}

// The first of those jobs that is in `fase`, and how many are.
struct Conteggio {
    std::size_t quanti = 0;
    std::string motivo;
    std::string rimedio;
};
Conteggio conta(const std::vector<StatoConsegna>& stati, Fase fase, const char* senzaMotivo) {
    Conteggio c;
    for (const auto& s : stati) {
        if (s.fase != fase) continue;
        if (c.quanti++ == 0) c.motivo = s.motivo.empty() ? senzaMotivo : s.motivo;
        if (c.rimedio.empty()) c.rimedio = s.rimedio;
    }
    return c;
}

const char* const kTrattenuto = "la coda trattiene i lavori finché qualcuno non li rilascia";
}  // namespace

std::string MessaggioSpoolerMuto(const EsitoSpooler& esito, const std::string& nonStampato) {
    return "Impossibile stampare: " + esito.motivo + ".\r\n" +
           (nonStampato.empty() ? "Non è stato stampato nulla." : nonStampato) +
           (esito.rimedio.empty() ? "" : "\r\n" + esito.rimedio);
}

std::string MessaggioNessunaStampante(const Spooler& spooler, const std::string& nonStampato) {
    return (nonStampato.empty() ? "Non è installata nessuna stampante: non è stato stampato nulla."
                                : "Non è installata nessuna stampante.\r\n" + nonStampato) +
           "\r\n" + spooler.comeAggiungereStampante();
}

LavoroStampa::LavoroStampa(Spooler& spooler, Messaggi& messaggi)
    : spooler_(spooler), messaggi_(messaggi) {}

std::vector<std::string> LavoroStampa::avvio() { return avvio(spooler_.elencoConPredefinita()); }

std::vector<std::string> LavoroStampa::avvio(ElencoStampanti elenco) {
    stampantePredefinita_ = elenco.predefinita;
    corrente_ = stampantePredefinita_;
    return std::move(elenco.nomi);
}

bool LavoroStampa::ApriLavoroStampa(const std::string& testoBox, std::string& nomeScelto) {
    nomeScelto.clear();
    // The spooler could not be asked: what stands in the way is told, not an unknown name.
    auto nonSiPuoChiedere = [this](const EsitoSpooler& esito) {
        avvisa(MessaggioSpoolerMuto(esito, nonStampato));
        return false;
    };
    // A printer named exactly that is no longer installed (its queue deleted meanwhile).
    auto andata = [this](const std::string& nome) {
        avvisa("La stampante " + nome + " non è più installata" +
               (nonStampato.empty() ? ": non è stato stampato nulla." : ".\r\n" + nonStampato));
        return false;
    };
    // No device name is empty: an empty box matches nothing, and nothing need be asked.
    if (!testoBox.empty()) {
        const Ricerca r = spooler_.cerca(testoBox);
        if (!r.esito.ok()) return nonSiPuoChiedere(r.esito);
        if (r.installata) {
            corrente_ = testoBox;
            nomeScelto = testoBox;
        } else if (nomeEsatto) {
            return andata(testoBox);
        }
    }
    hPrinter_ = corrente_.empty() ? 0 : spooler_.apri(corrente_);
    if (hPrinter_ == 0) {
        // The quoted message is for a name that matches no printer while there are printers.
        const Ricerca qualcuna = spooler_.almenoUna();
        if (!qualcuna.esito.ok()) return nonSiPuoChiedere(qualcuna.esito);
        if (!qualcuna.installata)
            avvisa(MessaggioNessunaStampante(spooler_, nonStampato));
        else if (nomeEsatto && !corrente_.empty())
            andata(corrente_);
        else
            messaggi_.mostra(kNonRiconosciuta, versione::kNomeProdotto, Pulsanti::Ok, Icona::Nessuna);
        return false;
    }
    stampanteLavoro_ = corrente_;
    esito_ = spooler_.iniziaDocumento(hPrinter_, kNomeDocumento + nomeScelto);
    if (!esito_.ok()) {
        // Nothing was started: say why now, so that the caller neither writes nor reports.
        segnalaGuasto(esito_);
        spooler_.chiudi(hPrinter_);
        rendiCorrenteLaPredefinita();
        return false;
    }
    return true;
}

bool LavoroStampa::ChiudiLavoroStampa() {
    if (esito_.ok()) esito_ = spooler_.terminaDocumento(hPrinter_);
    // The spooler has the job: it is followed before the summary. A queue that keeps every job
    // until someone releases it has it whole; only its printing waits, and the summary says so
    // first.
    if (esito_.stato == EsitoSpooler::Stato::InAttesaDiRilascio) {
        consegnati_.push_back({stampanteLavoro_, spooler_.idLavoro(hPrinter_),
                               esito_.motivo.empty() ? kTrattenuto : esito_.motivo});
        esito_ = EsitoSpooler::riuscito();
    } else if (esito_.ok()) {
        if (const std::uint32_t id = spooler_.idLavoro(hPrinter_); id != 0)
            consegnati_.push_back({stampanteLavoro_, id, {}});
    }
    const bool accettato = esito_.ok();
    if (!accettato) {
        // A stopped queue would hold the job and print it unattended later: withdraw it too.
        spooler_.annullaDocumento(hPrinter_);
        segnalaGuasto(esito_);
    }
    spooler_.chiudi(hPrinter_);
    rendiCorrenteLaPredefinita();
    return accettato;
}

void LavoroStampa::AnnullaLavoroStampa() {
    spooler_.annullaDocumento(hPrinter_);
    spooler_.chiudi(hPrinter_);
    rendiCorrenteLaPredefinita();
}

EsitoConsegna LavoroStampa::SeguiLavori(AttesaConsegna* attesa) {
    std::vector<Consegnato> lavori;
    lavori.swap(consegnati_);
    EsitoConsegna esito;
    if (lavori.empty()) return esito;
    // One command sends all its jobs to one printer.
    const std::string stampante = lavori.front().stampante;

    std::vector<StatoConsegna> stati(lavori.size(), StatoConsegna{Fase::InCoda, {}, {}});
    for (std::size_t i = 0; i < lavori.size(); ++i)
        if (!lavori[i].trattenuto.empty()) stati[i] = {Fase::Trattenuto, lavori[i].trattenuto};
    const auto fine = Orologio::now() + attesaConsegna;
    auto intervallo = std::chrono::duration_cast<Orologio::duration>(kPrimoSguardo);
    for (bool primoGiro = true;; primoGiro = false) {
        bool tuttiFiniti = true;
        for (std::size_t i = 0; i < lavori.size(); ++i) {
            if (stati[i].finale()) continue;
            // Every job is looked at once, however long that takes; after that the bound holds.
            if (!primoGiro && Orologio::now() >= fine) {
                tuttiFiniti = false;
                break;
            }
            StatoConsegna ora = spooler_.statoLavoro(lavori[i].stampante, lavori[i].id);
            // A device that said at an earlier look why it does not take the job (it is busy)
            // may have gone back to words that say nothing: the reason it gave stays.
            if (ora.supposto && ora.fase == stati[i].fase && !stati[i].supposto &&
                !stati[i].motivo.empty()) {
                ora.motivo = stati[i].motivo;
                ora.supposto = false;
            }
            stati[i] = std::move(ora);
            tuttiFiniti = tuttiFiniti && stati[i].finale();
        }
        if (tuttiFiniti || Orologio::now() >= fine) break;
        const auto prossimo = std::min(Orologio::now() + intervallo, fine);
        bool aspetta = true;
        while (aspetta && Orologio::now() < prossimo) {
            aspetta = attesa == nullptr || attesa->attendi(stampante);
            if (aspetta)
                std::this_thread::sleep_for(std::min<Orologio::duration>(
                    kPassoAttesa, prossimo - Orologio::now()));
        }
        if (!aspetta) break;
        intervallo = std::min<Orologio::duration>(intervallo * 5 / 4, kSguardoPiuRado);
    }

    const std::size_t n = lavori.size();
    std::string avviso;
    if (const Conteggio c = conta(stati, Fase::NonConsegnato, "il server di stampa non dice perché");
        c.quanti > 0) {
        const Soggetto s = soggetto(c.quanti, n, " di stampa");
        avviso = s.testo + (s.plurale ? " non sono arrivati" : " non è arrivato") +
                 " alla stampante " + stampante + ": " + c.motivo + "." +
                 (c.rimedio.empty() ? "" : "\r\n" + c.rimedio);
    }
    if (const Conteggio c = conta(stati, Fase::Fermo, "la coda è ferma"); c.quanti > 0) {
        const Soggetto s = soggetto(c.quanti, n, " di stampa");
        if (!avviso.empty()) avviso += "\r\n";
        avviso += s.testo + (s.plurale ? " sono fermi" : " è fermo") +
                  " nella coda della stampante " + stampante + ": " + c.motivo + ".\r\n" +
                  (s.plurale ? "Restano nella coda e saranno stampati"
                             : "Resta nella coda e sarà stampato") +
                  " quando la coda ripartirà (per farla ripartire: " +
                  spooler_.comeRiattivare(stampante) + ").";
    }
    // Which queue holds how many jobs and why: the first words of the summary.
    std::string inCoda;
    for (const Fase fase : {Fase::InCoda, Fase::Trattenuto}) {
        const Conteggio c = conta(stati, fase, "il server di stampa non dice perché");
        if (c.quanti == 0) continue;
        const Soggetto s = soggetto(c.quanti, n, "");
        if (!inCoda.empty()) inCoda += "\r\n";
        inCoda += s.testo + (s.plurale ? " sono" : " è") + " in attesa nella coda della stampante " +
                  stampante + ", che non " +
                  (s.plurale ? "li ha ancora ricevuti: " : "l'ha ancora ricevuto: ") + c.motivo + ".";
    }
    // A spooler that could not be asked: the job was handed over, and that is all there is to say.
    if (const Conteggio c = conta(stati, Fase::Ignoto, "il server di stampa non risponde");
        c.quanti > 0) {
        const Soggetto s = soggetto(c.quanti, n, "");
        if (!inCoda.empty()) inCoda += "\r\n";
        inCoda += s.testo +
                  (s.plurale ? " sono stati consegnati" : " è stato consegnato") +
                  " alla coda della stampante " + stampante +
                  ", ma non si è potuto sapere se " +
                  (s.plurale ? "siano già arrivati" : "sia già arrivato") + " alla stampante: " +
                  c.motivo + ".";
    }
    if (avviso.empty()) {
        if (!inCoda.empty()) esito.esito = EsitoConsegna::Esito::InCoda;
        esito.inCoda = std::move(inCoda);
        return esito;
    }
    // No summary follows the box: the jobs that still wait are told in it too.
    if (!inCoda.empty()) avviso += "\r\n" + inCoda;
    avvisa(avviso);
    esito.esito = EsitoConsegna::Esito::NonArrivati;
    return esito;
}

void LavoroStampa::rendiCorrenteLaPredefinita() {
    // Asked only when it would change anything. When the start-up printer is gone, the printer
    // of the job stays current.
    if (corrente_ == stampantePredefinita_) return;
    if (spooler_.cerca(stampantePredefinita_).installata) corrente_ = stampantePredefinita_;
}

void LavoroStampa::avvisa(const std::string& testo) {
    messaggi_.mostra(testo, "Avviso", Pulsanti::Ok, Icona::Avviso);
}

void LavoroStampa::segnalaGuasto(const EsitoSpooler& esito) {
    std::string testo;
    if (esito.stato == EsitoSpooler::Stato::CodaInPausa ||
        esito.stato == EsitoSpooler::Stato::StampanteFerma) {
        testo = esito.stato == EsitoSpooler::Stato::CodaInPausa
                    ? "La coda della stampante " + stampanteLavoro_ + " è in pausa"
                    : "La stampante " + stampanteLavoro_ + " si è fermata per un errore" +
                          (esito.motivo.empty() ? "" : " (" + esito.motivo + ")");
        testo += nonStampato.empty() ? ": il lavoro è stato annullato e non è stato stampato nulla."
                                     : ": il lavoro è stato annullato.\r\n" + nonStampato;
        testo += "\r\nRiattivare la coda e riprovare (per farla ripartire: " +
                 spooler_.comeRiattivare(stampanteLavoro_) + ").";
    } else {
        testo = "La stampante " + stampanteLavoro_ + " non ha accettato il lavoro di stampa";
        if (!esito.motivo.empty()) testo += ": " + esito.motivo;
        testo += ".\r\nIl lavoro è stato annullato.";
    }
    avvisa(testo);
}

}  // namespace velmarin
