#include "CupsSpooler.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <strings.h>

#include <cups/cups.h>
#include <dlfcn.h>

namespace velmarin {

namespace {

// libcups is opened when the print server is first asked something, not by the loader before
// main: with its own libraries it takes some milliseconds, which the window's start-up would wait
// for. The window asks for the printer list on a thread of its own (AvvioAnticipato), so the
// library is loaded there while the window is being built; a command that asks the server
// nothing (--version) never loads it.
#define VELMARIN_FUNZIONI_CUPS(X) \
  X(cupsCancelJob2) \
  X(cupsDoRequest) \
  X(cupsEncryption) \
  X(cupsGetResponse) \
  X(cupsLastError) \
  X(cupsSendRequest) \
  X(cupsServer) \
  X(cupsUser) \
  X(cupsWriteRequestData) \
  X(httpAssembleURIf) \
  X(httpClose) \
  X(httpConnect2) \
  X(httpError) \
  X(httpSeparateURI) \
  X(httpSetTimeout) \
  X(ippAddInteger) \
  X(ippAddString) \
  X(ippAddStrings) \
  X(ippDelete) \
  X(ippFindAttribute) \
  X(ippFirstAttribute) \
  X(ippGetBoolean) \
  X(ippGetCount) \
  X(ippGetGroupTag) \
  X(ippGetInteger) \
  X(ippGetName) \
  X(ippGetString) \
  X(ippNewRequest) \
  X(ippNextAttribute) \
  X(ippPort)

struct LibCups {
#define X(f) decltype(&::f) f = nullptr;
    VELMARIN_FUNZIONI_CUPS(X)
#undef X
};

const LibCups& libcups() {
    // Thread-safe, once; a failure is thrown again at the next question.
    static const LibCups caricata = [] {
        LibCups l;
        void* libreria = dlopen(VELMARIN_LIBCUPS, RTLD_NOW | RTLD_LOCAL);
        if (!libreria)
            throw std::runtime_error(std::string("la libreria di stampa " VELMARIN_LIBCUPS
                                                 " non si può caricare: ") + dlerror());
#define X(f)                                                                              \
    if (void* simbolo = dlsym(libreria, #f)) {                                            \
        static_assert(sizeof simbolo == sizeof l.f);                                      \
        std::memcpy(&l.f, &simbolo, sizeof simbolo);                                      \
    } else {                                                                              \
        throw std::runtime_error("la libreria di stampa " VELMARIN_LIBCUPS " non ha " #f); \
    }
        VELMARIN_FUNZIONI_CUPS(X)
#undef X
        return l;
    }();
    return caricata;
}

}  // namespace

namespace {

// What was being done when the server said no: the same status reads differently at each step.
enum class Fase { Apertura, Creazione, Invio, Chiusura };

const char* const kNonRisponde = "il server di stampa non risponde";

// The next step when the print server cannot be reached or does not answer: the service of
// this machine is started (or restarted) by its administrator; a server elsewhere is not ours.
std::string rimedioServer(bool risponde) {
    const std::string server = libcups().cupsServer();
    const bool locale = server.empty() || server[0] == '/' || server == "localhost" ||
                        server.rfind("localhost:", 0) == 0 || server.rfind("127.", 0) == 0 ||
                        server == "::1" || server == "[::1]";
    if (!locale)
        return "Controllare che il server di stampa " + server +
               " sia acceso e raggiungibile, e riprovare.";
    return risponde ? "Avviare il servizio di stampa (sudo systemctl start cups) e riprovare."
                    : "Se continua a non rispondere, riavviare il servizio di stampa "
                      "(sudo systemctl restart cups) e riprovare.";
}

EsitoSpooler nonRisponde() {
    EsitoSpooler e = EsitoSpooler::errore(kNonRisponde);
    e.rimedio = rimedioServer(false);
    return e;
}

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
    if (motivo) {
        EsitoSpooler e = EsitoSpooler::errore(motivo);
        if (st == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) e.rimedio = rimedioServer(true);
        return e;
    }
    char testo[128];
    std::snprintf(testo, sizeof testo, "%s (codice IPP 0x%04x)",
                  st < IPP_STATUS_ERROR_INTERNAL ? "il server di stampa ha rifiutato il lavoro"
                                                 : "errore del server di stampa",
                  static_cast<unsigned>(st));
    return EsitoSpooler::errore(testo);
}

// After a failed request or write on http: a server that let the time run out does not answer,
// whatever status libcups made of it.
EsitoSpooler esitoDopoGuasto(http_t* http, Fase fase) {
    const int e = http ? libcups().httpError(http) : 0;
    if (e == ETIMEDOUT || e == EAGAIN || e == EWOULDBLOCK) return nonRisponde();
    const ipp_status_t st = libcups().cupsLastError();
    // A failure with no status of its own (a refused write) is a lost connection.
    return esitoDa(st > IPP_STATUS_OK_EVENTS_COMPLETE ? st : IPP_STATUS_ERROR_INTERNAL, fase);
}

// What the printer of a job just taken is doing: its state, and for a stopped one whether the
// server stopped it after a device error, with the device's words.
struct StatoCoda {
    int stato = 0;                // printer-state, 0 when not asked
    bool fermataPerGuasto = false;
    std::string messaggio;        // printer-state-message, in the server's words
};
std::string parolaDelServer(const std::string& messaggio);
std::string fermataDopoUnGuasto(const std::string& messaggio);

// What a job that the server has just taken whole will do: the one place where job and printer
// states become an outcome for the user. The printer is asked for a pending job only.
EsitoSpooler esitoDelLavoro(int statoLavoro, const StatoCoda& stampante) {
    switch (statoLavoro) {
        case IPP_JSTATE_HELD:
            return {EsitoSpooler::Stato::InAttesaDiRilascio,
                    "la coda trattiene i lavori finché qualcuno non li rilascia"};
        case IPP_JSTATE_STOPPED:
            return {EsitoSpooler::Stato::CodaInPausa, "la coda della stampante è in pausa"};
        case IPP_JSTATE_PENDING:
            if (stampante.stato == IPP_PSTATE_STOPPED && stampante.fermataPerGuasto)
                return {EsitoSpooler::Stato::StampanteFerma, parolaDelServer(stampante.messaggio)};
            if (stampante.stato == IPP_PSTATE_STOPPED)
                return {EsitoSpooler::Stato::CodaInPausa, "la coda della stampante è in pausa"};
            return EsitoSpooler::riuscito();
        default:
            return EsitoSpooler::riuscito();
    }
}

// ---- What became of a job handed over

// A state keyword without the severity that a printer may add to it.
std::string senzaGravita(std::string k) {
    for (const char* coda : {"-error", "-warning", "-report"}) {
        const std::size_t n = std::strlen(coda);
        if (k.size() > n && k.compare(k.size() - n, n, coda) == 0) return k.substr(0, k.size() - n);
    }
    return k;
}

struct Clausola {
    const char* chiave;
    const char* motivo;
};

// Job keywords that say the document did not reach the device, with their reasons.
const Clausola kMotiviLavoro[] = {
    {"document-format", "la stampante non accetta i dati in questo formato"},
    {"document-unprintable", "la stampante non accetta i dati in questo formato"},
    {"unsupported-document-format", "la stampante non accetta i dati in questo formato"},
    {"compression", "la stampante non accetta i dati in questo formato"},
    {"document-access", "il server di stampa non ha potuto leggere i dati del lavoro"},
    {"job-data-insufficient", "i dati del lavoro sono arrivati incompleti"},
    {"job-canceled-at-device", "il lavoro è stato annullato sulla stampante"},
    {"aborted-by-system", "il server di stampa ha interrotto il lavoro"},
    {"job-completed-with-errors", "la stampante ha segnalato un errore"},
    {"errors-detected", "la stampante ha segnalato un errore"},
};

// What keeps a printer from taking a job.
const Clausola kMotiviStampante[] = {
    {"connecting-to-device", "la stampante non risponde"},
    {"timed-out", "la stampante non risponde"},
    {"offline", "la stampante è spenta o scollegata"},
    {"shutdown", "la stampante è spenta"},
    {"media-empty", "nella stampante manca la carta"},
    {"media-needed", "nella stampante manca la carta"},
    {"media-jam", "nella stampante si è inceppata la carta"},
    {"cover-open", "la stampante ha uno sportello aperto"},
    {"door-open", "la stampante ha uno sportello aperto"},
    {"interlock-open", "la stampante ha uno sportello aperto"},
    {"paused", "la coda della stampante è in pausa"},
    {"printer-stopped", "la coda della stampante è ferma"},
    {"cups-waiting-for-job-completed",
     "la stampante non ha ancora confermato di aver ricevuto tutti i dati"},
};

// The messages of CUPS's own backends, in its English, said in Italian; any other message is
// quoted as the server wrote it. Only what the user reads comes from here, never a decision.
const Clausola kMessaggi[] = {
    {"Unable to add document to print job.", "la stampante ha rifiutato il documento"},
    {"Printer cannot print supplied content.", "la stampante non accetta i dati in questo formato"},
    {"The printer may not exist or is unavailable at this time.",
     "la stampante non è raggiungibile (forse è spenta o scollegata)"},
    {"The printer is unreachable at this time.",
     "la stampante non è raggiungibile (forse è spenta o scollegata)"},
    {"The printer is not responding.", "la stampante non risponde"},
    {"The printer is in use.", "la stampante è occupata con un altro lavoro"},
    {"The printer is busy.", "la stampante è occupata con un altro lavoro"},
    {"Waiting for printer to become available.",
     "la stampante non è disponibile (forse è spenta o scollegata)"},
    {"Waiting for printer to finish.",
     "la stampante non ha ancora confermato di aver ricevuto tutti i dati"},
    {"Unable to locate printer.", "la stampante non si trova"},
};

const char* cerca(const Clausola* inizio, const Clausola* fine, const std::string& chiave) {
    for (const Clausola* c = inizio; c != fine; ++c)
        if (chiave == c->chiave) return c->motivo;
    return nullptr;
}

const char* motivoDelLavoro(const LavoroIpp& l) {
    for (const auto& k : l.motivi)
        if (const char* m = cerca(std::begin(kMotiviLavoro), std::end(kMotiviLavoro), senzaGravita(k)))
            return m;
    return nullptr;
}

const char* motivoDellaStampante(const LavoroIpp& l) {
    for (const auto& k : l.motiviStampante)
        if (const char* m =
                cerca(std::begin(kMotiviStampante), std::end(kMotiviStampante), senzaGravita(k)))
            return m;
    return nullptr;
}

// A message of CUPS's own, said in Italian; nullptr for any other.
const char* messaggioNoto(const std::string& messaggio) {
    return cerca(std::begin(kMessaggi), std::end(kMessaggi), messaggio);
}

// Why a job failed: its own keywords, then the printer's, then the message, which is about this
// job and is quoted when it is not one of CUPS's own.
std::string motivoDa(const LavoroIpp& l, const char* altrimenti) {
    if (const char* m = motivoDelLavoro(l)) return m;
    if (const char* m = motivoDellaStampante(l)) return m;
    if (!l.messaggio.empty()) return parolaDelServer(l.messaggio);
    return altrimenti;
}

bool haMotivoDiGuasto(const LavoroIpp& l) { return motivoDelLavoro(l) != nullptr; }

// The document was refused for its format: the keywords say so, or the job ended with no page
// counted and an error kept (what an IPP printer that does not take the raw format leaves).
bool rifiutoDelDocumento(const LavoroIpp& l) {
    for (const auto& k : l.motivi) {
        const std::string chiave = senzaGravita(k);
        if (chiave == "document-format" || chiave == "document-unprintable" ||
            chiave == "unsupported-document-format")
            return true;
    }
    return l.stato == IPP_JSTATE_COMPLETED && l.pagine == 0 && !l.messaggio.empty() &&
           !haMotivoDiGuasto(l);
}

// What to do when an IPP device refuses the raw document: a queue on its raw port, which takes
// the bytes as they come. The device's host is that of the queue's URI, when it is known.
std::string rimedioAlRifiuto(const std::string& uri) {
    char schema[32], utente[256], host[256], risorsa[1024];
    int porta = 0;
    if (uri.empty() || libcups().httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), schema, sizeof schema, utente,
                                       sizeof utente, host, sizeof host, &porta, risorsa,
                                       sizeof risorsa) < HTTP_URI_STATUS_OK)
        return {};
    const std::string s = schema;
    if (s != "ipp" && s != "ipps" && s != "http" && s != "https") return {};
    return std::string("Rimedio: creare per questa stampante una coda grezza sulla sua porta 9100 "
                       "(socket://") +
           host + ":9100), che le passa i dati così come sono.";
}

// What a job waiting or being sent is known to do when nothing names a reason.
const char* const kAttesaSupposta = "il server di stampa non ha ancora cominciato l'invio";
const char* const kInvioSupposto = "il server di stampa sta ancora cercando di consegnare i dati";

// A pending job waits for the printer: its keywords, or what the printer does now. The printer's
// message is about another job, or none: it is never the reason here.
std::string motivoInAttesa(const LavoroIpp& l) {
    if (const char* m = motivoDellaStampante(l)) return m;
    if (l.statoStampante == IPP_PSTATE_PROCESSING) return "la stampante sta stampando un altro lavoro";
    return kAttesaSupposta;
}

// A job being sent: the printer's keywords, then one of CUPS's own messages; another message is
// quoted only beside a reason the printer gives, since alone (an "Idle." relayed from the device)
// it may well say the opposite of what the job shows.
std::string motivoInInvio(const LavoroIpp& l) {
    if (const char* m = motivoDellaStampante(l)) return m;
    if (const char* m = messaggioNoto(l.messaggio)) return m;
    if (!l.messaggio.empty() && !l.motiviStampante.empty()) return parolaDelServer(l.messaggio);
    return kInvioSupposto;
}

std::string parolaDelServer(const std::string& messaggio) {
    if (const char* m = messaggioNoto(messaggio)) return m;
    return messaggio.empty() ? std::string() : "il server di stampa riferisce: «" + messaggio + "»";
}

// The clause for a printer that the server stopped after a device error, with the device's words.
std::string fermataDopoUnGuasto(const std::string& messaggio) {
    const std::string parola = parolaDelServer(messaggio);
    return "la stampante si è fermata per un errore" + (parola.empty() ? "" : " (" + parola + ")");
}

// The user's own default, as lp honours it: LPDEST, PRINTER (but not the traditional "lp"), the
// Default line of ~/.cups/lpoptions, then that of the system's lpoptions. An instance
// ("name/instance") stands for its printer. Empty when the user chose none.
std::string predefinitaDellUtente() {
    auto stampanteDi = [](const std::string& v) { return v.substr(0, v.find('/')); };
    if (const char* v = std::getenv("LPDEST"); v && *v) return stampanteDi(v);
    if (const char* v = std::getenv("PRINTER"); v && *v && std::strcmp(v, "lp") != 0)
        return stampanteDi(v);
    std::vector<std::string> file;
    if (const char* casa = std::getenv("HOME"); casa && *casa)
        file.push_back(std::string(casa) + "/.cups/lpoptions");
    const char* radice = std::getenv("CUPS_SERVERROOT");
    file.push_back(std::string(radice && *radice ? radice : "/etc/cups") + "/lpoptions");
    for (const auto& percorso : file) {
        std::ifstream in(percorso);
        std::string riga, parola, nome;
        std::string scelta;
        while (std::getline(in, riga)) {
            std::istringstream campi(riga);
            if (campi >> parola >> nome && strcasecmp(parola.c_str(), "Default") == 0)
                scelta = stampanteDi(nome);
        }
        if (!scelta.empty()) return scelta;
    }
    return {};
}

http_t* connetti() {
    http_t* http = libcups().httpConnect2(libcups().cupsServer(), libcups().ippPort(), nullptr, AF_UNSPEC, libcups().cupsEncryption(), 1,
                                kAttesaServerMs, nullptr);
    // Every wait on this connection (data taken, an answer) ends after the same time.
    if (http) libcups().httpSetTimeout(http, kAttesaServerMs / 1000.0, nullptr, nullptr);
    return http;
}

ipp_t* richiesta(ipp_op_t op, const std::string& stampante) {
    char uri[HTTP_MAX_URI];
    libcups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", libcups().ippPort(),
                     "/printers/%s", stampante.c_str());
    ipp_t* req = libcups().ippNewRequest(op);
    libcups().ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    libcups().ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, libcups().cupsUser());
    return req;
}

// Every value of a keyword attribute, "none" left out.
std::vector<std::string> parole(ipp_t* risposta, const char* nome) {
    std::vector<std::string> v;
    ipp_attribute_t* at = libcups().ippFindAttribute(risposta, nome, IPP_TAG_KEYWORD);
    for (int i = 0; at && i < libcups().ippGetCount(at); ++i)
        if (const char* p = libcups().ippGetString(at, i, nullptr); p && std::strcmp(p, "none") != 0)
            v.emplace_back(p);
    return v;
}

std::string testo(ipp_t* risposta, const char* nome) {
    ipp_attribute_t* at = libcups().ippFindAttribute(risposta, nome, IPP_TAG_ZERO);
    const char* t = at ? libcups().ippGetString(at, 0, nullptr) : nullptr;
    return t ? t : "";
}

void chiediAttributi(ipp_t* req, std::initializer_list<const char*> nomi) {
    libcups().ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(nomi.size()), nullptr, nomi.begin());
}

class SpoolerCups final : public Spooler {
public:
    ~SpoolerCups() override {
        for (auto& [h, a] : aperte_) {
            annulla(a, false);
            if (a.http) libcups().httpClose(a.http);
        }
        if (domande_) libcups().httpClose(domande_);
    }

    std::vector<std::string> stampanti() override { return elencoConPredefinita().nomi; }
    std::string predefinita() override { return elencoConPredefinita().predefinita; }

    // One CUPS-Get-Printers for the names and the server's default (a bit of printer-type):
    // none of the attributes that a full destination list would bring.
    ElencoStampanti elencoConPredefinita() override {
        ElencoStampanti e;
        ipp_t* req = libcups().ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
        libcups().ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, libcups().cupsUser());
        chiediAttributi(req, {"printer-name", "printer-type"});
        // With no answer the list stays empty: start-up goes on without printers.
        ipp_t* risposta = chiedi(req, e.esito);
        std::string delServer;
        // One group of attributes per printer, in the server's order (by name, without case);
        // a group's attributes come in any order, so each is taken whole at its end.
        std::string nome;
        bool predefinitaQui = false;
        auto chiudiGruppo = [&] {
            if (!nome.empty()) e.nomi.push_back(nome);
            if (!nome.empty() && predefinitaQui) delServer = nome;
            nome.clear();
            predefinitaQui = false;
        };
        for (ipp_attribute_t* at = libcups().ippFirstAttribute(risposta); at; at = libcups().ippNextAttribute(risposta)) {
            const char* chiave = libcups().ippGetName(at);
            if (!chiave) {
                chiudiGruppo();  // the separator between two printers
                continue;
            }
            if (libcups().ippGetGroupTag(at) != IPP_TAG_PRINTER) continue;
            if (std::strcmp(chiave, "printer-name") == 0)
                nome = libcups().ippGetString(at, 0, nullptr);
            else if (std::strcmp(chiave, "printer-type") == 0)
                predefinitaQui = (libcups().ippGetInteger(at, 0) & CUPS_PRINTER_DEFAULT) != 0;
        }
        chiudiGruppo();
        libcups().ippDelete(risposta);
        // The user's choice wins when it names an installed printer (CUPS names ignore case).
        const std::string utente = predefinitaDellUtente();
        for (const auto& installata : e.nomi)
            if (!utente.empty() && strcasecmp(installata.c_str(), utente.c_str()) == 0)
                e.predefinita = installata;
        if (e.predefinita.empty()) e.predefinita = delServer;
        return e;
    }

    // That printer alone: its name as the server spells it.
    Ricerca cerca(const std::string& nome) override {
        Ricerca r;
        if (nome.empty()) return r;
        ipp_t* req = richiesta(IPP_OP_GET_PRINTER_ATTRIBUTES, nome);
        chiediAttributi(req, {"printer-name"});
        ipp_t* risposta = chiedi(req, r.esito);
        if (ipp_attribute_t* at = libcups().ippFindAttribute(risposta, "printer-name", IPP_TAG_NAME)) {
            // CUPS finds names without case; the printer box wants the exact name.
            const char* trovato = libcups().ippGetString(at, 0, nullptr);
            r.installata = trovato && nome == trovato;
        }
        libcups().ippDelete(risposta);
        return r;
    }

    // The README's raw queue for a network embosser.
    std::string comeAggiungereStampante() const override {
        return "Creare la coda dell'embosser con lpadmin, per esempio: "
               "sudo lpadmin -p Embosser -E -v socket://192.168.1.50:9100";
    }

    Ricerca almenoUna() override {
        Ricerca r;
        ipp_t* req = libcups().ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
        libcups().ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, libcups().cupsUser());
        libcups().ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", 1);
        chiediAttributi(req, {"printer-name"});
        // CUPS answers "not found" when it has no printer at all.
        ipp_t* risposta = chiedi(req, r.esito);
        r.installata = libcups().ippFindAttribute(risposta, "printer-name", IPP_TAG_NAME) != nullptr;
        libcups().ippDelete(risposta);
        return r;
    }

    Handle apri(const std::string& nome) override {
        if (nome.empty()) return 0;
        const Ricerca r = cerca(nome);
        if (r.esito.ok() && !r.installata) return 0;
        Aperta a;
        a.nome = nome;
        // With the server out of reach the name cannot be judged: the handle carries the reason,
        // so that the user hears of the server rather than of a name not recognised.
        a.guasto = r.esito;
        const Handle h = ++ultimo_;
        aperte_.emplace(h, std::move(a));
        return h;
    }

    EsitoSpooler iniziaDocumento(Handle h, const std::string& nomeDocumento) override {
        riprendiBlocco();
        Aperta* a = trova(h);
        if (!a) return EsitoSpooler::errore("la stampante non è aperta");
        if (!a->guasto.ok()) return a->guasto;
        if (a->stato != Stato::Nessuno)
            return EsitoSpooler::errore("un documento è già aperto su questa stampante");
        if (!a->http) {
            a->http = connetti();
            if (!a->http) return esitoDa(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, Fase::Creazione);
        }
        // The queue is asked now, so that a refusal shows where the document starts; the job
        // itself is made with its first bytes (below), so that an empty or interrupted one leaves
        // nothing on the server.
        ipp_t* req = richiesta(IPP_OP_GET_PRINTER_ATTRIBUTES, a->nome);
        chiediAttributi(req, {"printer-is-accepting-jobs", "printer-state"});
        ipp_t* risposta = libcups().cupsDoRequest(a->http, req, "/");
        if (!risposta || libcups().cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
            libcups().ippDelete(risposta);
            return esitoDopoGuasto(a->http, Fase::Creazione);
        }
        ipp_attribute_t* accetta = libcups().ippFindAttribute(risposta, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
        const bool rifiuta = accetta && !libcups().ippGetBoolean(accetta, 0);
        libcups().ippDelete(risposta);
        if (rifiuta) return esitoDa(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, Fase::Creazione);
        a->titolo = nomeDocumento;
        a->stato = Stato::Pronto;
        a->pieno = 0;
        if (!a->blocco) a->blocco = std::make_unique<char[]>(kBloccoScrittura);
        cediBlocco(h, *a);
        return EsitoSpooler::riuscito();
    }

    // Bytes gather in the handle's block (mostly through the put area, see accoda); a full
    // block goes to the server in one write.
    EsitoSpooler scrivi(Handle h, std::string_view dati) override {
        riprendiBlocco();
        Aperta* a = trova(h);
        if (a && a->stato == Stato::Guasto) return a->esitoInvio;
        if (!a || (a->stato != Stato::Pronto && a->stato != Stato::Invio))
            return EsitoSpooler::errore("nessun documento aperto sulla stampante");
        EsitoSpooler esito;
        if (dati.size() <= kBloccoScrittura - a->pieno) {
            if (!dati.empty()) std::memcpy(a->blocco.get() + a->pieno, dati.data(), dati.size());
            a->pieno += dati.size();
        } else if (esito = svuota(*a); esito.ok()) {
            // A write at least as large as the block passes through as it is.
            if (dati.size() >= kBloccoScrittura) {
                esito = invia(*a, dati.data(), dati.size());
            } else {
                std::memcpy(a->blocco.get(), dati.data(), dati.size());
                a->pieno = dati.size();
            }
        }
        if (esito.ok()) cediBlocco(h, *a);
        return esito;
    }

    EsitoSpooler terminaDocumento(Handle h) override {
        riprendiBlocco();
        Aperta* a = trova(h);
        if (!a || a->stato == Stato::Nessuno || a->stato == Stato::Terminato)
            return EsitoSpooler::errore("nessun documento aperto sulla stampante");
        if (a->stato == Stato::Pronto && a->pieno == 0) {
            // No bytes, so no job: CUPS would refuse an empty document and hold the job.
            a->stato = Stato::Terminato;
            return EsitoSpooler::riuscito();
        }
        // The last block goes now; if it fails, the document is broken like any other write.
        if (a->stato != Stato::Guasto) svuota(*a);
        if (a->stato == Stato::Guasto) {
            a->stato = Stato::Terminato;
            return a->esitoInvio;
        }
        a->stato = Stato::Terminato;
        ipp_t* risposta = libcups().cupsGetResponse(a->http, risorsa(*a).c_str());
        const bool risposto = risposta && libcups().cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
        const EsitoSpooler guasto = risposto ? EsitoSpooler() : esitoDopoGuasto(a->http, Fase::Chiusura);
        int statoLavoro = 0;
        if (ipp_attribute_t* id = libcups().ippFindAttribute(risposta, "job-id", IPP_TAG_INTEGER))
            a->lavoro = libcups().ippGetInteger(id, 0);
        if (ipp_attribute_t* at = libcups().ippFindAttribute(risposta, "job-state", IPP_TAG_ENUM))
            statoLavoro = libcups().ippGetInteger(at, 0);
        libcups().ippDelete(risposta);
        libcups().ippDelete(a->invio);
        a->invio = nullptr;
        if (!guasto.ok()) return guasto;
        // A job still pending may sit on a stopped queue: only then is the printer asked.
        return esitoDelLavoro(statoLavoro,
                              statoLavoro == IPP_JSTATE_PENDING ? statoCoda(*a) : StatoCoda{});
    }

    void annullaDocumento(Handle h) override {
        riprendiBlocco();
        if (Aperta* a = trova(h)) annulla(*a);
    }

    std::uint32_t idLavoro(Handle h) override {
        const Aperta* a = trova(h);
        return a && a->stato == Stato::Terminato && a->lavoro > 0
                   ? static_cast<std::uint32_t>(a->lavoro)
                   : 0;
    }

    // One question for the job; for one that has not started, or whose document was refused,
    // one more for its printer; for a printer stopped, perhaps one for the jobs of its queue.
    StatoConsegna statoLavoro(const std::string& stampante, std::uint32_t id) override {
        ipp_t* req = richiesta(IPP_OP_GET_JOB_ATTRIBUTES, stampante);
        libcups().ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", static_cast<int>(id));
        chiediAttributi(req, {"job-state", "job-state-reasons", "job-impressions-completed",
                              "job-media-sheets-completed", "job-printer-state-message",
                              "job-printer-state-reasons"});
        EsitoSpooler guasto;
        ipp_t* risposta = chiedi(req, guasto);
        const ipp_status_t st = libcups().cupsLastError();
        if (!guasto.ok()) {
            libcups().ippDelete(risposta);
            return {StatoConsegna::Fase::Ignoto, guasto.motivo, {}};
        }
        LavoroIpp l;
        ipp_attribute_t* stato = libcups().ippFindAttribute(risposta, "job-state", IPP_TAG_ENUM);
        l.trovato = st != IPP_STATUS_ERROR_NOT_FOUND && stato != nullptr;
        if (stato) l.stato = libcups().ippGetInteger(stato, 0);
        l.motivi = parole(risposta, "job-state-reasons");
        for (const char* conto : {"job-impressions-completed", "job-media-sheets-completed"})
            if (ipp_attribute_t* at = libcups().ippFindAttribute(risposta, conto, IPP_TAG_INTEGER))
                l.pagine = std::max(l.pagine, libcups().ippGetInteger(at, 0));
        l.motiviStampante = parole(risposta, "job-printer-state-reasons");
        l.messaggio = testo(risposta, "job-printer-state-message");
        libcups().ippDelete(risposta);
        auto domanda = [this](ipp_t* r) {
            EsitoSpooler g;
            return chiedi(r, g);
        };
        if (l.trovato && l.stato == IPP_JSTATE_PENDING) {
            ipp_t* domandaStampante = richiesta(IPP_OP_GET_PRINTER_ATTRIBUTES, stampante);
            chiediAttributi(domandaStampante,
                            {"printer-state", "printer-state-reasons", "printer-state-message"});
            ipp_t* stampanteOra = chiedi(domandaStampante, guasto);
            if (ipp_attribute_t* at = libcups().ippFindAttribute(stampanteOra, "printer-state", IPP_TAG_ENUM)) {
                l.statoStampante = libcups().ippGetInteger(at, 0);
                l.motiviStampante = parole(stampanteOra, "printer-state-reasons");
                l.messaggio = testo(stampanteOra, "printer-state-message");
            }
            libcups().ippDelete(stampanteOra);
            if (l.statoStampante == IPP_PSTATE_STOPPED)
                l.fermataPerGuasto = fermaLaCoda(l.motivi) || unLavoroFermaLaCoda(stampante, domanda);
        }
        if (l.trovato && rifiutoDelDocumento(l)) {
            ipp_t* domandaUri = richiesta(IPP_OP_GET_PRINTER_ATTRIBUTES, stampante);
            chiediAttributi(domandaUri, {"device-uri"});
            ipp_t* uri = chiedi(domandaUri, guasto);
            l.uriDispositivo = testo(uri, "device-uri");
            libcups().ippDelete(uri);
        }
        return consegnaDa(l);
    }

    std::string comeRiattivare(const std::string& stampante) override {
        return "il comando cupsenable " + stampante + " o le impostazioni della stampante";
    }

    void chiudi(Handle h) override {
        riprendiBlocco();
        auto it = aperte_.find(h);
        if (it == aperte_.end()) return;
        // A document left open is not sent half-way.
        annulla(it->second, false);
        if (it->second.http) libcups().httpClose(it->second.http);
        aperte_.erase(it);
    }

private:
    enum class Stato { Nessuno, Pronto, Invio, Guasto, Terminato };

    struct Aperta {
        std::string nome;
        EsitoSpooler guasto;  // set when the printer could not be judged at opening
        http_t* http = nullptr;
        ipp_t* invio = nullptr;   // the Print-Job being streamed
        EsitoSpooler esitoInvio;  // why the stream broke, for the end of the document
        int lavoro = 0;           // the job the server made of it
        std::string titolo;
        Stato stato = Stato::Nessuno;
        std::unique_ptr<char[]> blocco;  // bytes written and not yet sent
        std::size_t pieno = 0;
    };

    Aperta* trova(Handle h) {
        auto it = aperte_.find(h);
        return it == aperte_.end() ? nullptr : &it->second;
    }

    // The put area is the free part of one document's block: given to it while it takes bytes,
    // taken back (and its fill counted) before anything else touches a document.
    void cediBlocco(Handle h, Aperta& a) {
        riprendiBlocco();
        offriBlocco(h, a.blocco.get() + a.pieno, a.blocco.get() + kBloccoScrittura);
        conBlocco_ = &a;
    }
    void riprendiBlocco() {
        if (!conBlocco_) return;
        conBlocco_->pieno = static_cast<std::size_t>(ritiraBlocco() - conBlocco_->blocco.get());
        conBlocco_ = nullptr;
    }

    // A request on the connection for questions, made again when the server changed or the
    // last request broke it. guasto stays Ok for an answer, "no such printer" included, and
    // says why otherwise.
    ipp_t* chiedi(ipp_t* req, EsitoSpooler& guasto) {
        guasto = EsitoSpooler::riuscito();
        const std::string server = libcups().cupsServer();
        if (domande_ && (server != serverDomande_ || libcups().ippPort() != portaDomande_)) {
            libcups().httpClose(domande_);
            domande_ = nullptr;
        }
        // A question has one timeout in all, however libcups waits inside it (a second for a
        // 100-continue before the request's body, then for the answer).
        scadenza_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAttesaServerMs);
        if (!domande_) {
            domande_ = connetti();
            serverDomande_ = server;
            portaDomande_ = libcups().ippPort();
            if (domande_) libcups().httpSetTimeout(domande_, 0.1, entroLaScadenza, this);
        }
        if (!domande_) {
            libcups().ippDelete(req);
            guasto = esitoDa(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, Fase::Apertura);
            return nullptr;
        }
        ipp_t* risposta = libcups().cupsDoRequest(domande_, req, "/");
        const ipp_status_t st = libcups().cupsLastError();
        if (risposta && (st <= IPP_STATUS_OK_EVENTS_COMPLETE || st == IPP_STATUS_ERROR_NOT_FOUND))
            return risposta;
        guasto = esitoDopoGuasto(domande_, Fase::Apertura);
        if (!risposta) {
            // Whatever broke, the next question starts on a new connection.
            libcups().httpClose(domande_);
            domande_ = nullptr;
        }
        return risposta;
    }

    // The job starts with its first block: one Print-Job whose document is streamed, raw, so
    // nothing is converted or guessed from the bytes (data that looks like gzip stays as it is).
    EsitoSpooler invia(Aperta& a, const char* dati, std::size_t n) {
        if (a.stato == Stato::Pronto) {
            a.invio = richiesta(IPP_OP_PRINT_JOB, a.nome);
            libcups().ippAddString(a.invio, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                         a.titolo.c_str());
            libcups().ippAddString(a.invio, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                         CUPS_FORMAT_RAW);
            a.stato = Stato::Invio;
            if (libcups().cupsSendRequest(a.http, a.invio, risorsa(a).c_str(), CUPS_LENGTH_VARIABLE) !=
                HTTP_STATUS_CONTINUE)
                return guastoInvio(a);
        }
        if (libcups().cupsWriteRequestData(a.http, dati, n) != HTTP_STATUS_CONTINUE) return guastoInvio(a);
        return EsitoSpooler::riuscito();
    }

    EsitoSpooler svuota(Aperta& a) {
        if (a.pieno == 0) return EsitoSpooler::riuscito();
        const std::size_t n = a.pieno;
        a.pieno = 0;
        return invia(a, a.blocco.get(), n);
    }

    EsitoSpooler guastoInvio(Aperta& a) {
        a.stato = Stato::Guasto;
        a.esitoInvio = esitoDopoGuasto(a.http, Fase::Invio);
        return a.esitoInvio;
    }

    static std::string risorsa(const Aperta& a) { return "/printers/" + a.nome; }

    // Withdraws the document: a stream not yet answered is dropped with its connection (the
    // server makes no job of an incomplete request); a job already made is cancelled.
    void annulla(Aperta& a, bool ancheIlLavoro = true) {
        a.pieno = 0;
        if (a.stato == Stato::Invio || a.stato == Stato::Guasto) {
            if (a.http) libcups().httpClose(a.http);
            a.http = nullptr;
        }
        if (a.invio) libcups().ippDelete(a.invio);
        a.invio = nullptr;
        if (ancheIlLavoro && a.lavoro > 0) {
            if (!a.http) a.http = connetti();
            if (a.http) libcups().cupsCancelJob2(a.http, a.nome.c_str(), a.lavoro, 0);
        }
        a.lavoro = 0;
        a.stato = Stato::Nessuno;
    }

    // The printer's state when a job has just been taken; for a stopped one, whether the server
    // stopped it after a device error, and the device's words.
    StatoCoda statoCoda(Aperta& a) {
        auto domanda = [&a](ipp_t* r) { return libcups().cupsDoRequest(a.http, r, "/"); };
        ipp_t* req = richiesta(IPP_OP_GET_PRINTER_ATTRIBUTES, a.nome);
        chiediAttributi(req, {"printer-state", "printer-state-message"});
        ipp_t* risposta = domanda(req);
        StatoCoda c;
        if (ipp_attribute_t* at = libcups().ippFindAttribute(risposta, "printer-state", IPP_TAG_ENUM))
            c.stato = libcups().ippGetInteger(at, 0);
        c.messaggio = testo(risposta, "printer-state-message");
        libcups().ippDelete(risposta);
        if (c.stato == IPP_PSTATE_STOPPED) c.fermataPerGuasto = unLavoroFermaLaCoda(a.nome, domanda);
        return c;
    }

    // When a device fails a job and the error policy stops the printer, the server marks that
    // job "printer-stopped"; pausing a queue marks none. A job sent later to the stopped queue
    // carries no mark of its own: the job that stopped it, still in the queue, tells.
    static bool fermaLaCoda(const std::vector<std::string>& motivi) {
        return std::find(motivi.begin(), motivi.end(), "printer-stopped") != motivi.end();
    }
    template <class Domanda>
    bool unLavoroFermaLaCoda(const std::string& stampante, Domanda domanda) {
        ipp_t* req = richiesta(IPP_OP_GET_JOBS, stampante);
        libcups().ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
        chiediAttributi(req, {"job-state-reasons"});
        ipp_t* risposta = domanda(req);
        bool ferma = false;
        for (ipp_attribute_t* at = libcups().ippFirstAttribute(risposta); at && !ferma;
             at = libcups().ippNextAttribute(risposta)) {
            const char* nome = libcups().ippGetName(at);
            if (!nome || std::strcmp(nome, "job-state-reasons") != 0) continue;
            for (int i = 0; i < libcups().ippGetCount(at) && !ferma; ++i)
                if (const char* p = libcups().ippGetString(at, i, nullptr)) ferma = std::strcmp(p, "printer-stopped") == 0;
        }
        libcups().ippDelete(risposta);
        return ferma;
    }

    // libcups asks, at each tenth of a second without an answer, whether to go on waiting.
    static int entroLaScadenza(http_t*, void* spooler) {
        return std::chrono::steady_clock::now() < static_cast<SpoolerCups*>(spooler)->scadenza_;
    }

    std::map<Handle, Aperta> aperte_;
    Handle ultimo_ = 0;
    Aperta* conBlocco_ = nullptr;  // the document whose block is the put area
    http_t* domande_ = nullptr;  // for the list and the look-ups; jobs have their own
    std::string serverDomande_;
    int portaDomande_ = 0;
    std::chrono::steady_clock::time_point scadenza_;  // of the question being asked
};

}  // namespace

StatoConsegna consegnaDa(const LavoroIpp& l) {
    using Fase = StatoConsegna::Fase;
    // A job the server no longer lists has been done with and forgotten (no job history).
    if (!l.trovato) return {};
    // The reason follows from the states first; a message is only the words of one.
    auto nonConsegnato = [&l](const char* altrimenti) {
        return StatoConsegna{Fase::NonConsegnato, motivoDa(l, altrimenti),
                             rifiutoDelDocumento(l) ? rimedioAlRifiuto(l.uriDispositivo) : ""};
    };
    auto supposto = [](std::string motivo) {
        StatoConsegna s{Fase::InCoda, std::move(motivo)};
        s.supposto = s.motivo == kAttesaSupposta || s.motivo == kInvioSupposto;
        return s;
    };
    switch (l.stato) {
        case IPP_JSTATE_COMPLETED:
            // Completed with no page counted and an error message kept for it: a device that
            // refused the document, as an IPP printer without the raw format does. A message
            // alone is no failure (a warning met on the way stays too), nor is a count of 0
            // alone (some backends count nothing).
            if (haMotivoDiGuasto(l) || rifiutoDelDocumento(l)) return nonConsegnato("");
            return {};
        case IPP_JSTATE_ABORTED:
            return nonConsegnato("il server di stampa ha interrotto il lavoro");
        case IPP_JSTATE_CANCELED:
            return nonConsegnato("il lavoro è stato annullato sul server di stampa");
        case IPP_JSTATE_STOPPED:
            return {Fase::Fermo, motivoDa(l, "la coda della stampante è ferma"), {}};
        case IPP_JSTATE_PENDING:
            if (l.statoStampante == IPP_PSTATE_STOPPED)
                return {Fase::Fermo,
                        l.fermataPerGuasto ? fermataDopoUnGuasto(l.messaggio)
                                           : std::string("la coda della stampante è in pausa"),
                        {}};
            return supposto(motivoInAttesa(l));
        case IPP_JSTATE_HELD:
            return {Fase::Trattenuto, "la coda trattiene i lavori finché qualcuno non li rilascia", {}};
        case IPP_JSTATE_PROCESSING:
            return supposto(motivoInInvio(l));
        default:
            return {Fase::Ignoto, "il server di stampa ne dà uno stato sconosciuto", {}};
    }
}

std::unique_ptr<Spooler> creaSpoolerCups() { return std::make_unique<SpoolerCups>(); }

}  // namespace velmarin
