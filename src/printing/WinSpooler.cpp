#include "WinSpooler.h"

#include <windows.h>
#include <winspool.h>

#include "TestoPiattaforma.h"

#include <cstring>
#include <limits>
#include <vector>

namespace velmarin {

namespace {

// UTF-8 -> system code page. False when some character has no exact form there: a name with a
// stand-in character could open another printer.
bool versoAnsi(const std::string& utf8, std::string& ansi) {
    bool esatto = false;
    ansi = Utf8InCodePage(utf8, &esatto);
    return esatto;
}

std::string daAnsi(const char* ansi) { return ansi ? CodePageInUtf8(ansi) : std::string(); }

HANDLE comeHandle(Spooler::Handle h) { return reinterpret_cast<HANDLE>(h); }

EsitoSpooler errore() { return EsitoSpooler::errore(motivoSpooler(GetLastError())); }

// The printer's status bits; 0 when they cannot be read.
DWORD statoStampante(HANDLE h) {
    DWORD serve = 0;
    GetPrinterA(h, 2, nullptr, 0, &serve);
    if (serve == 0) return 0;
    std::vector<BYTE> buf(serve);
    if (!GetPrinterA(h, 2, buf.data(), serve, &serve)) return 0;
    return reinterpret_cast<const PRINTER_INFO_2A*>(buf.data())->Status;
}

bool inPausa(HANDLE h) { return (statoStampante(h) & PRINTER_STATUS_PAUSED) != 0; }

}  // namespace

std::string motivoSpooler(unsigned long codice) {
    switch (codice) {
    case ERROR_INVALID_PRINTER_NAME: return "nome di stampante non valido";
    case ERROR_PRINTER_DELETED: return "la stampante è stata rimossa";
    case ERROR_INVALID_HANDLE: return "la stampante non è aperta";
    case ERROR_ACCESS_DENIED: return "accesso negato";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "memoria insufficiente";
    case ERROR_DISK_FULL:
    case ERROR_NO_SPOOL_SPACE: return "spazio su disco insufficiente per la coda di stampa";
    case ERROR_PRINTQ_FULL: return "la coda di stampa è piena";
    case ERROR_PRINT_CANCELLED:
    case ERROR_CANCELLED: return "il lavoro è stato annullato";
    case ERROR_NOT_READY: return "la stampante non è pronta";
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return "errore di scrittura verso la stampante";
    case ERROR_INVALID_DATATYPE: return "tipo di dati non accettato dalla stampante";
    case ERROR_SPL_NO_STARTDOC: return "nessun documento avviato";
    case ERROR_INVALID_PARAMETER: return "parametro non valido";
    case ERROR_SUCCESS: return "errore sconosciuto dello spooler";
    default: return "errore di sistema " + std::to_string(codice);
    }
}

StatoConsegna consegnaDaStato(bool trovato, unsigned long lavoro, unsigned long stampante,
                              const std::string& testoStato) {
    using Fase = StatoConsegna::Fase;
    // A printed job leaves the queue, unless the printer keeps printed documents.
    if (!trovato) return {};
    if (lavoro & (JOB_STATUS_DELETING | JOB_STATUS_DELETED))
        return {Fase::NonConsegnato, "il lavoro è stato tolto dalla coda di stampa"};
    if (lavoro & JOB_STATUS_BLOCKED_DEVQ)
        return {Fase::NonConsegnato, "il driver della stampante non può stampare il lavoro"};
    if ((lavoro & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE)) && !(lavoro & JOB_STATUS_ERROR))
        return {};
    if (lavoro & JOB_STATUS_PAUSED) return {Fase::Fermo, "il lavoro è stato messo in pausa"};
    if (stampante & PRINTER_STATUS_PAUSED) return {Fase::Fermo, "la coda della stampante è in pausa"};
    // Anything else waits in the queue, which goes on trying: say what keeps it there.
    struct Bit {
        unsigned long lavoro, stampante;
        const char* motivo;
    };
    static const Bit kBit[] = {
        {JOB_STATUS_OFFLINE, PRINTER_STATUS_OFFLINE, "la stampante è spenta o scollegata"},
        {JOB_STATUS_PAPEROUT, PRINTER_STATUS_PAPER_OUT, "nella stampante manca la carta"},
        {0, PRINTER_STATUS_PAPER_JAM, "nella stampante si è inceppata la carta"},
        {0, PRINTER_STATUS_DOOR_OPEN, "la stampante ha uno sportello aperto"},
        {0, PRINTER_STATUS_NOT_AVAILABLE, "la stampante non è disponibile"},
        {JOB_STATUS_USER_INTERVENTION, PRINTER_STATUS_USER_INTERVENTION,
         "la stampante chiede l'intervento di qualcuno"},
        {JOB_STATUS_ERROR, PRINTER_STATUS_ERROR, "la stampante ha segnalato un errore"},
        {JOB_STATUS_RESTART, 0, "il lavoro sta per essere inviato di nuovo"},
    };
    for (const Bit& b : kBit)
        if ((lavoro & b.lavoro) || (stampante & b.stampante)) return {Fase::InCoda, b.motivo};
    if (!testoStato.empty())
        return {Fase::InCoda, "la coda di stampa riferisce: «" + testoStato + "»"};
    if (lavoro & JOB_STATUS_PRINTING) return {Fase::InCoda, "la stampante lo sta ancora ricevendo"};
    if (lavoro & JOB_STATUS_SPOOLING) return {Fase::InCoda, "il lavoro sta ancora entrando nella coda"};
    return {Fase::InCoda, "altri lavori lo precedono nella coda"};
}

WinSpooler::~WinSpooler() {
    for (auto& [h, doc] : documenti_) {
        if (doc.aperto) AbortPrinter(comeHandle(h));
        ClosePrinter(comeHandle(h));
    }
}

std::vector<std::string> WinSpooler::stampanti() {
    const DWORD flag = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    std::vector<BYTE> buf;
    DWORD serve = 0, quante = 0;
    // The list may grow between the two calls: ask again with the new size.
    for (int tentativo = 0; tentativo < 3; ++tentativo) {
        if (EnumPrintersA(flag, nullptr, 4, buf.empty() ? nullptr : buf.data(),
                          static_cast<DWORD>(buf.size()), &serve, &quante))
            break;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
        buf.resize(serve);
        quante = 0;
    }
    std::vector<std::string> nomi;
    if (quante == 0) return nomi;
    const auto* info = reinterpret_cast<const PRINTER_INFO_4A*>(buf.data());
    for (DWORD i = 0; i < quante; ++i) nomi.push_back(daAnsi(info[i].pPrinterName));
    return nomi;
}

std::string WinSpooler::predefinita() {
    DWORD serve = 0;
    GetDefaultPrinterA(nullptr, &serve);
    if (serve == 0) return {};
    std::string nome(serve, '\0');
    if (!GetDefaultPrinterA(nome.data(), &serve)) return {};
    return daAnsi(nome.c_str());
}

Spooler::Handle WinSpooler::apri(const std::string& nome) {
    std::string ansi;
    // An empty name would open the print server itself.
    if (nome.empty() || !versoAnsi(nome, ansi)) return 0;
    HANDLE h = nullptr;
    if (!OpenPrinterA(ansi.data(), &h, nullptr) || h == nullptr) return 0;
    const auto handle = reinterpret_cast<Handle>(h);
    documenti_[handle] = {};
    return handle;
}

EsitoSpooler WinSpooler::iniziaDocumento(Handle h, const std::string& nomeDocumento) {
    riprendiBlocco();
    // A title with characters the code page lacks gets stand-ins: it is only a label.
    std::string titolo;
    versoAnsi(nomeDocumento, titolo);
    DOC_INFO_1A info{};
    info.pDocName = titolo.data();
    info.pOutputFile = nullptr;
    info.pDatatype = nullptr;
    const DWORD id = StartDocPrinterA(comeHandle(h), 1, reinterpret_cast<LPBYTE>(&info));
    if (id == 0) return errore();
    Documento& doc = documenti_[h];
    doc.idLavoro = id;
    doc.aperto = true;
    doc.pagina = false;
    doc.pieno = 0;
    doc.guasto = EsitoSpooler::riuscito();
    if (!doc.blocco) doc.blocco = std::make_unique<char[]>(kBloccoScrittura);
    if (!StartPagePrinter(comeHandle(h))) {
        const EsitoSpooler esito = errore();
        annullaDocumento(h);
        return esito;
    }
    doc.pagina = true;
    cediBlocco(h, doc);
    return EsitoSpooler::riuscito();
}

void WinSpooler::cediBlocco(Handle h, Documento& doc) {
    riprendiBlocco();
    offriBlocco(h, doc.blocco.get() + doc.pieno, doc.blocco.get() + kBloccoScrittura);
    conBlocco_ = &doc;
}

void WinSpooler::riprendiBlocco() {
    if (!conBlocco_) return;
    conBlocco_->pieno = static_cast<std::size_t>(ritiraBlocco() - conBlocco_->blocco.get());
    conBlocco_ = nullptr;
}

// One WritePrinter call; anything less than all the bytes is an error.
EsitoSpooler WinSpooler::consegna(Handle h, const char* dati, std::size_t n) {
    if (n > std::numeric_limits<DWORD>::max())
        return EsitoSpooler::errore("troppi dati per una sola scrittura");
    const auto quanti = static_cast<DWORD>(n);
    DWORD scritti = 0;
    if (!WritePrinter(comeHandle(h), const_cast<char*>(dati), quanti, &scritti)) return errore();
    if (scritti != quanti)
        return EsitoSpooler::errore("la stampante ha accettato solo " + std::to_string(scritti) +
                                    " byte su " + std::to_string(quanti));
    return EsitoSpooler::riuscito();
}

EsitoSpooler WinSpooler::svuota(Handle h, Documento& doc) {
    if (doc.pieno == 0 || !doc.guasto.ok()) return doc.guasto;
    const std::size_t n = doc.pieno;
    doc.pieno = 0;
    doc.guasto = consegna(h, doc.blocco.get(), n);
    return doc.guasto;
}

// Bytes gather in the document's block (mostly through the put area, see accoda); a full
// block is one WritePrinter call.
EsitoSpooler WinSpooler::scrivi(Handle h, std::string_view dati) {
    riprendiBlocco();
    auto trovato = documenti_.find(h);
    // Without a document the spooler would refuse the write: so does this, at once.
    if (trovato == documenti_.end() || !trovato->second.aperto)
        return EsitoSpooler::errore(motivoSpooler(ERROR_SPL_NO_STARTDOC));
    Documento& doc = trovato->second;
    if (!doc.guasto.ok()) return doc.guasto;
    if (dati.size() <= kBloccoScrittura - doc.pieno) {
        if (!dati.empty()) std::memcpy(doc.blocco.get() + doc.pieno, dati.data(), dati.size());
        doc.pieno += dati.size();
    } else if (svuota(h, doc).ok()) {
        // A write at least as large as the block passes through as it is.
        if (dati.size() >= kBloccoScrittura) {
            doc.guasto = consegna(h, dati.data(), dati.size());
        } else {
            std::memcpy(doc.blocco.get(), dati.data(), dati.size());
            doc.pieno = dati.size();
        }
    }
    if (!doc.guasto.ok()) return doc.guasto;
    cediBlocco(h, doc);
    return EsitoSpooler::riuscito();
}

EsitoSpooler WinSpooler::terminaDocumento(Handle h) {
    riprendiBlocco();
    auto trovato = documenti_.find(h);
    if (trovato == documenti_.end() || !trovato->second.aperto)
        return EsitoSpooler::errore(motivoSpooler(ERROR_SPL_NO_STARTDOC));
    Documento& doc = trovato->second;
    if (EsitoSpooler e = svuota(h, doc); !e.ok()) return e;
    if (doc.pagina) {
        doc.pagina = false;
        if (!EndPagePrinter(comeHandle(h))) return errore();
    }
    if (!EndDocPrinter(comeHandle(h))) return errore();
    doc.aperto = false;
    // A paused queue takes the job and holds it: nothing reaches the device for now.
    if (inPausa(comeHandle(h))) return {EsitoSpooler::Stato::CodaInPausa, {}};
    return EsitoSpooler::riuscito();
}

void WinSpooler::annullaDocumento(Handle h) {
    riprendiBlocco();
    auto trovato = documenti_.find(h);
    if (trovato == documenti_.end()) return;
    auto& doc = trovato->second;
    doc.pieno = 0;
    if (doc.aperto) {
        AbortPrinter(comeHandle(h));
        doc.aperto = false;
        doc.pagina = false;
    }
    // Once handed over, only deleting it by id takes the job out of the queue.
    if (doc.idLavoro != 0) SetJobA(comeHandle(h), doc.idLavoro, 0, nullptr, JOB_CONTROL_DELETE);
    doc.idLavoro = 0;
}

void WinSpooler::chiudi(Handle h) {
    riprendiBlocco();
    auto trovato = documenti_.find(h);
    if (trovato == documenti_.end()) return;
    documenti_.erase(trovato);
    ClosePrinter(comeHandle(h));
}

std::uint32_t WinSpooler::idLavoro(Handle h) {
    const auto trovato = documenti_.find(h);
    if (trovato == documenti_.end() || trovato->second.aperto) return 0;
    return trovato->second.idLavoro;
}

LetturaLavoro leggiLavoro(const ChiamataGetJob& getJob) {
    using Esito = LetturaLavoro::Esito;
    std::vector<unsigned char> buf;
    for (int tentativo = 0; tentativo < 3; ++tentativo) {
        buf.clear();
        const RispostaGetJob dimensione = getJob(buf);
        if (!dimensione.riuscita && dimensione.errore == ERROR_INSUFFICIENT_BUFFER &&
            dimensione.serve > 0) {
            buf.assign(dimensione.serve, 0);
            if (getJob(buf).riuscita) {
                const auto* info = reinterpret_cast<const JOB_INFO_1A*>(buf.data());
                return {Esito::Trovato, info->Status, daAnsi(info->pStatus), 0};
            }
            // Gone, or its record grew, between the two calls: the next size query tells which.
            continue;
        }
        // A job id that the queue does not know is a job it has done with. Windows says so with
        // ERROR_INVALID_PARAMETER; Wine, which hands every job to its print server at
        // EndDocPrinter and forgets it, fails without a word and asks for no room.
        const bool sconosciuto = dimensione.errore == ERROR_INVALID_PARAMETER ||
                                 dimensione.errore == ERROR_SUCCESS ||
                                 (dimensione.errore == ERROR_INSUFFICIENT_BUFFER && dimensione.serve == 0);
        if (sconosciuto) return {Esito::Sparito, 0, {}, 0};
        return {Esito::NonSiPuoChiedere, 0, {}, dimensione.errore};
    }
    // The record changed under every question: the job is there, and busy.
    return {Esito::Trovato, JOB_STATUS_PRINTING, {}, 0};
}

// Asked on a handle of its own: the job's handle has been closed by now.
StatoConsegna WinSpooler::statoLavoro(const std::string& stampante, std::uint32_t id) {
    using Fase = StatoConsegna::Fase;
    std::string ansi;
    HANDLE h = nullptr;
    SetLastError(ERROR_SUCCESS);
    if (!versoAnsi(stampante, ansi) || !OpenPrinterA(ansi.data(), &h, nullptr) || h == nullptr) {
        const DWORD codice = GetLastError();
        return {Fase::Ignoto, codice == ERROR_SUCCESS ? std::string("la coda di stampa non risponde")
                                                      : motivoSpooler(codice)};
    }
    const LetturaLavoro lettura = leggiLavoro([&](std::vector<unsigned char>& buffer) {
        RispostaGetJob r;
        DWORD serve = 0;
        SetLastError(ERROR_SUCCESS);
        r.riuscita = GetJobA(h, id, 1, buffer.empty() ? nullptr : buffer.data(),
                             static_cast<DWORD>(buffer.size()), &serve) != FALSE;
        r.errore = r.riuscita ? ERROR_SUCCESS : GetLastError();
        r.serve = serve;
        return r;
    });
    const DWORD statoDellaCoda = statoStampante(h);
    ClosePrinter(h);
    if (lettura.esito == LetturaLavoro::Esito::NonSiPuoChiedere)
        return {Fase::Ignoto, motivoSpooler(lettura.codice)};
    return consegnaDaStato(lettura.esito == LetturaLavoro::Esito::Trovato, lettura.stato,
                           statoDellaCoda, lettura.testo);
}

}  // namespace velmarin
