#include "CupsSpooler.h"

#include <cstdio>
#include <cstring>
#include <map>

#include <cups/cups.h>

namespace velmarin {

namespace {

// What was being done when the server said no: the same status reads differently at each step.
enum class Fase { Apertura, Creazione, Invio, Chiusura };

// Every spooler status becomes a reason for the user here, and only here. Decisions rest on the
// IPP status; libcups's message texts are often a stale errno and are not shown. A reason is a
// clause (lower case, no full stop): the caller puts it after its own sentence.
EsitoSpooler esitoDa(ipp_status_t st, Fase fase) {
    if (st <= IPP_STATUS_OK_EVENTS_COMPLETE) return EsitoSpooler::riuscito();
    const char* motivo = nullptr;
    switch (st) {
        case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
            motivo = "il server di stampa non è raggiungibile";
            break;
        case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
            motivo = "la stampante non accetta lavori";
            break;
        case IPP_STATUS_ERROR_NOT_FOUND:
            motivo = "la stampante non esiste più sul server di stampa";
            break;
        case IPP_STATUS_ERROR_FORBIDDEN:
        case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
        case IPP_STATUS_ERROR_NOT_AUTHORIZED:
        case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
            motivo = "il server di stampa non consente di stampare su questa stampante";
            break;
        case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
            motivo = "la stampante non accetta dati grezzi";
            break;
        case IPP_STATUS_ERROR_BUSY:
        case IPP_STATUS_ERROR_TOO_MANY_JOBS:
        case IPP_STATUS_ERROR_TOO_MANY_DOCUMENTS:
            motivo = "il server di stampa è occupato";
            break;
        case IPP_STATUS_ERROR_JOB_CANCELED:
            motivo = "il lavoro è stato annullato sul server di stampa";
            break;
        case IPP_STATUS_ERROR_INTERNAL:
            // libcups reports a dropped connection as an internal error.
            if (fase == Fase::Invio || fase == Fase::Chiusura)
                motivo = "la connessione con il server di stampa si è interrotta durante l'invio";
            break;
        default:
            break;
    }
    if (motivo) return EsitoSpooler::errore(motivo);
    char testo[128];
    std::snprintf(testo, sizeof testo, "%s (codice IPP 0x%04x)",
                  st < IPP_STATUS_ERROR_INTERNAL ? "il server di stampa ha rifiutato il lavoro"
                                                 : "errore del server di stampa",
                  static_cast<unsigned>(st));
    return EsitoSpooler::errore(testo);
}

EsitoSpooler ultimoEsito(Fase fase) {
    const ipp_status_t st = cupsLastError();
    // A failure with no status of its own (a refused write) is a lost connection.
    return esitoDa(st > IPP_STATUS_OK_EVENTS_COMPLETE ? st : IPP_STATUS_ERROR_INTERNAL, fase);
}

const EsitoSpooler kCodaInPausa{EsitoSpooler::Stato::CodaInPausa,
                                "la coda della stampante è in pausa"};

class SpoolerCups final : public Spooler {
public:
    ~SpoolerCups() override {
        for (auto& [h, a] : aperte_) {
            annulla(a, false);
            if (a.http) httpClose(a.http);
        }
    }

    std::vector<std::string> stampanti() override {
        std::vector<std::string> nomi;
        for (const auto& d : destinazioni().elenco)
            if (!d.istanza) nomi.push_back(d.nome);
        return nomi;
    }

    std::string predefinita() override {
        std::string nome;
        for (const auto& d : destinazioni().elenco)
            if (d.predefinita) nome = d.nome;
        return nome;
    }

    Handle apri(const std::string& nome) override {
        if (nome.empty()) return 0;
        const Destinazioni dest = destinazioni();
        bool trovata = false;
        // CUPS compares names without case; the printer box wants the exact name.
        for (const auto& d : dest.elenco) trovata = trovata || (!d.istanza && nome == d.nome);
        Aperta a;
        a.nome = nome;
        if (!trovata) {
            // With the server down the name cannot be judged: the handle carries the reason, so
            // that the user hears of the server rather than of a name not recognised.
            if (!dest.elenco.empty() || dest.stato != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
                return 0;
            a.guasto = esitoDa(dest.stato, Fase::Apertura);
        }
        const Handle h = ++ultimo_;
        aperte_.emplace(h, std::move(a));
        return h;
    }

    EsitoSpooler iniziaDocumento(Handle h, const std::string& nomeDocumento) override {
        Aperta* a = trova(h);
        if (!a) return EsitoSpooler::errore("la stampante non è aperta");
        if (!a->guasto.ok()) return a->guasto;
        if (a->stato != Stato::Nessuno)
            return EsitoSpooler::errore("un documento è già aperto su questa stampante");
        if (!a->http) {
            a->http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                   30000, nullptr);
            if (!a->http) return esitoDa(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, Fase::Creazione);
        }
        // The queue is asked now, so that a refusal shows where the document starts; the job
        // itself is made with its first bytes (below), so that an empty or interrupted one leaves
        // nothing on the server.
        ipp_t* req = richiesta(IPP_OP_GET_PRINTER_ATTRIBUTES, *a);
        static const char* const chiesti[] = {"printer-is-accepting-jobs", "printer-state"};
        ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                      chiesti);
        ipp_t* risposta = cupsDoRequest(a->http, req, "/");
        const ipp_status_t st = cupsLastError();
        ipp_attribute_t* accetta = ippFindAttribute(risposta, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        const bool rifiuta = accetta && !ippGetBoolean(accetta, 0);
        ippDelete(risposta);
        if (st > IPP_STATUS_OK_EVENTS_COMPLETE) return esitoDa(st, Fase::Creazione);
        if (rifiuta) return esitoDa(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, Fase::Creazione);
        a->titolo = nomeDocumento;
        a->stato = Stato::Pronto;
        return EsitoSpooler::riuscito();
    }

    EsitoSpooler scrivi(Handle h, std::string_view dati) override {
        Aperta* a = trova(h);
        if (a && a->stato == Stato::Guasto) return a->esitoInvio;
        if (!a || (a->stato != Stato::Pronto && a->stato != Stato::Invio))
            return EsitoSpooler::errore("nessun documento aperto sulla stampante");
        // A zero-length write would end the chunked stream early; like WritePrinter it is a no-op.
        if (dati.empty()) return EsitoSpooler::riuscito();
        if (a->stato == Stato::Pronto) {
            // One Print-Job whose document is streamed, raw: nothing is converted or guessed
            // from the bytes (data that looks like gzip stays as it is).
            a->invio = richiesta(IPP_OP_PRINT_JOB, *a);
            ippAddString(a->invio, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                         a->titolo.c_str());
            ippAddString(a->invio, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                         CUPS_FORMAT_RAW);
            a->stato = Stato::Invio;
            if (cupsSendRequest(a->http, a->invio, risorsa(*a).c_str(), CUPS_LENGTH_VARIABLE) !=
                HTTP_STATUS_CONTINUE)
                return guastoInvio(*a);
        }
        if (cupsWriteRequestData(a->http, dati.data(), dati.size()) != HTTP_STATUS_CONTINUE)
            return guastoInvio(*a);
        return EsitoSpooler::riuscito();
    }

    EsitoSpooler terminaDocumento(Handle h) override {
        Aperta* a = trova(h);
        if (!a || a->stato == Stato::Nessuno || a->stato == Stato::Terminato)
            return EsitoSpooler::errore("nessun documento aperto sulla stampante");
        if (a->stato == Stato::Pronto) {
            // No bytes, so no job: CUPS would refuse an empty document and hold the job.
            a->stato = Stato::Terminato;
            return EsitoSpooler::riuscito();
        }
        if (a->stato == Stato::Guasto) {
            a->stato = Stato::Terminato;
            return a->esitoInvio;
        }
        a->stato = Stato::Terminato;
        ipp_t* risposta = cupsGetResponse(a->http, risorsa(*a).c_str());
        const ipp_status_t st = cupsLastError();
        if (ipp_attribute_t* id = ippFindAttribute(risposta, "job-id", IPP_TAG_INTEGER))
            a->lavoro = ippGetInteger(id, 0);
        ippDelete(risposta);
        ippDelete(a->invio);
        a->invio = nullptr;
        if (st > IPP_STATUS_OK_EVENTS_COMPLETE) return esitoDa(st, Fase::Chiusura);
        if (a->lavoro > 0 && inAttesa(*a)) return kCodaInPausa;
        return EsitoSpooler::riuscito();
    }

    void annullaDocumento(Handle h) override {
        if (Aperta* a = trova(h)) annulla(*a);
    }

    void chiudi(Handle h) override {
        auto it = aperte_.find(h);
        if (it == aperte_.end()) return;
        // A document left open is not sent half-way.
        annulla(it->second, false);
        if (it->second.http) httpClose(it->second.http);
        aperte_.erase(it);
    }

private:
    enum class Stato { Nessuno, Pronto, Invio, Guasto, Terminato };

    struct Destinazione {
        std::string nome;
        bool istanza = false;  // a saved set of options of printer `nome`, not a device name
        bool predefinita = false;
    };
    struct Destinazioni {
        std::vector<Destinazione> elenco;
        ipp_status_t stato = IPP_STATUS_OK;  // of the query: tells a server down from no printer
    };

    // The server's destinations, in its order (by name, without case).
    static Destinazioni destinazioni() {
        Destinazioni d;
        cups_dest_t* dests = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        d.stato = cupsLastError();
        for (int i = 0; i < n; ++i)
            d.elenco.push_back({dests[i].name, dests[i].instance != nullptr, dests[i].is_default != 0});
        cupsFreeDests(n, dests);
        return d;
    }

    struct Aperta {
        std::string nome;
        EsitoSpooler guasto;  // set when the printer could not be judged at opening
        http_t* http = nullptr;
        ipp_t* invio = nullptr;   // the Print-Job being streamed
        EsitoSpooler esitoInvio;  // why the stream broke, for the end of the document
        int lavoro = 0;           // the job the server made of it
        std::string titolo;
        Stato stato = Stato::Nessuno;
    };

    Aperta* trova(Handle h) {
        auto it = aperte_.find(h);
        return it == aperte_.end() ? nullptr : &it->second;
    }

    ipp_t* richiesta(ipp_op_t op, const Aperta& a) {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                         ippPort(), "/printers/%s", a.nome.c_str());
        ipp_t* req = ippNewRequest(op);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        return req;
    }

    EsitoSpooler guastoInvio(Aperta& a) {
        a.stato = Stato::Guasto;
        a.esitoInvio = ultimoEsito(Fase::Invio);
        return a.esitoInvio;
    }

    static std::string risorsa(const Aperta& a) { return "/printers/" + a.nome; }

    // Withdraws the document: a stream not yet answered is dropped with its connection (the
    // server makes no job of an incomplete request); a job already made is cancelled.
    void annulla(Aperta& a, bool ancheIlLavoro = true) {
        if (a.stato == Stato::Invio || a.stato == Stato::Guasto) {
            if (a.http) httpClose(a.http);
            a.http = nullptr;
        }
        if (a.invio) ippDelete(a.invio);
        a.invio = nullptr;
        if (ancheIlLavoro && a.lavoro > 0) {
            if (!a.http)
                a.http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                      1, 5000, nullptr);
            if (a.http) cupsCancelJob2(a.http, a.nome.c_str(), a.lavoro, 0);
        }
        a.lavoro = 0;
        a.stato = Stato::Nessuno;
    }

    // True when the finished job will not reach the device for now: held, or on a stopped queue.
    bool inAttesa(Aperta& a) {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                         "/jobs/%d", a.lavoro);
        ipp_t* req = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "job-state");
        ipp_t* risposta = cupsDoRequest(a.http, req, "/");
        int statoLavoro = 0;
        if (ipp_attribute_t* at = ippFindAttribute(risposta, "job-state", IPP_TAG_ENUM))
            statoLavoro = ippGetInteger(at, 0);
        ippDelete(risposta);
        if (statoLavoro == IPP_JSTATE_HELD || statoLavoro == IPP_JSTATE_STOPPED) return true;
        if (statoLavoro != IPP_JSTATE_PENDING) return false;

        req = richiesta(IPP_OP_GET_PRINTER_ATTRIBUTES, a);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "printer-state");
        risposta = cupsDoRequest(a.http, req, "/");
        int statoStampante = 0;
        if (ipp_attribute_t* at = ippFindAttribute(risposta, "printer-state", IPP_TAG_ENUM))
            statoStampante = ippGetInteger(at, 0);
        ippDelete(risposta);
        return statoStampante == IPP_PSTATE_STOPPED;
    }

    std::map<Handle, Aperta> aperte_;
    Handle ultimo_ = 0;
};

}  // namespace

std::unique_ptr<Spooler> creaSpoolerCups() { return std::make_unique<SpoolerCups>(); }

}  // namespace velmarin
