// The platform's printers and raw print jobs: one small interface, a CUPS and a winspool backend.
// Only the backends talk to libcups or winspool; everything else sees this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmarin {

// What the spooler said of one call. Backends decide on status codes, never on message strings.
struct EsitoSpooler {
    enum class Stato {
        Ok,
        CodaInPausa,         // accepted, but the queue is paused: nothing reaches the device for now
        InAttesaDiRilascio,  // accepted whole and kept: the queue holds its jobs until released
        StampanteFerma,      // accepted, but the server stopped the queue after a device error
        Errore,              // refused or failed; motivo says why
    };
    Stato stato = Stato::Ok;
    std::string motivo;  // UTF-8, Italian, for the user; empty when Ok
    // What the user can do about it, in the platform's terms: one sentence, or empty.
    std::string rimedio = {};

    bool ok() const { return stato == Stato::Ok; }
    static EsitoSpooler riuscito() { return {}; }
    static EsitoSpooler errore(std::string m) { return {Stato::Errore, std::move(m)}; }
};

// The printer list and the system's default, as one answer of the spooler.
struct ElencoStampanti {
    std::vector<std::string> nomi;
    std::string predefinita;
    EsitoSpooler esito = {};  // not ok when the spooler could not be asked (the list is empty)
};

// Whether a printer is installed, or why the spooler could not tell.
struct Ricerca {
    bool installata = false;
    EsitoSpooler esito;  // not ok when the spooler could not be asked
};

// What has become of a job once it was handed over, as far as the spooler can tell now. Backends
// decide on the spooler's state values, never on message strings.
struct StatoConsegna {
    enum class Fase {
        Consegnato,     // the device has it, or the spooler has done with it and kept no error
        InCoda,         // pending or processing: not (wholly) at the device yet
        Trattenuto,     // kept whole in a queue that holds its jobs until someone releases them
        Fermo,          // stopped in the queue (the job or its queue): it stays there, waiting
        NonConsegnato,  // aborted, cancelled, or ended without the document reaching the device
        Ignoto,         // the spooler could not be asked
    };
    StatoConsegna() = default;
    StatoConsegna(Fase f, std::string m, std::string r = {})
        : fase(f), motivo(std::move(m)), rimedio(std::move(r)) {}

    Fase fase = Fase::Consegnato;
    // UTF-8, Italian, a clause that fits any number of jobs: why it waits or failed; empty when
    // delivered.
    std::string motivo;
    // A sentence for the user: what to do about it, when there is something to do; or "".
    std::string rimedio;
    // The reason is only what the phase implies, no value named one: a reason named at an
    // earlier look at the same job in the same phase says more, and stays.
    bool supposto = false;

    // Nothing will change while the command waits: a held job stays held until someone acts.
    bool finale() const { return fase != Fase::InCoda; }
};

// The most bytes that the backends gather before they hand them to the platform: a failed write
// shows at most this many bytes after the byte that met it.
inline constexpr std::size_t kBloccoScrittura = 64 * 1024;

class Spooler {
public:
    using Handle = std::uintptr_t;  // 0 is no printer

    virtual ~Spooler() = default;

    // Device names (UTF-8) of the installed printers, in the platform's order. Empty when none
    // or when the print server cannot be reached.
    virtual std::vector<std::string> stampanti() = 0;
    // The system's (user's) default printer, empty when there is none.
    virtual std::string predefinita() = 0;
    // Both, in one question to the print server where the platform allows it (start-up).
    virtual ElencoStampanti elencoConPredefinita() { return {stampanti(), predefinita()}; }
    // Whether an installed printer's device name equals nome exactly; the backends that can ask
    // for that printer alone do so.
    virtual Ricerca cerca(const std::string& nome) {
        Ricerca r;
        for (const auto& s : stampanti()) r.installata = r.installata || s == nome;
        return r;
    }
    // Whether any printer at all is installed.
    virtual Ricerca almenoUna() { return {!stampanti().empty(), {}}; }
    // How to install the printer that a user without any needs, in the platform's terms: one
    // sentence.
    virtual std::string comeAggiungereStampante() const { return "Installare la stampante e riprovare."; }

    // OpenPrinter: 0 when the name is not recognised.
    virtual Handle apri(const std::string& nome) = 0;
    // StartDocPrinter (level 1, no output file, default datatype = raw) and StartPagePrinter.
    virtual EsitoSpooler iniziaDocumento(Handle h, const std::string& nomeDocumento) = 0;
    // Adds exactly these bytes, in order, to the document. The backends gather them into large
    // writes to the platform, so a failure may be told by a later write (within
    // kBloccoScrittura bytes) or by terminaDocumento; from then on every write fails too.
    virtual EsitoSpooler scrivi(Handle h, std::string_view dati) = 0;
    // EndPagePrinter and EndDocPrinter: the document is complete and handed to the spooler.
    virtual EsitoSpooler terminaDocumento(Handle h) = 0;
    // Withdraws the document being built so that nothing half-sent stays in the queue.
    virtual void annullaDocumento(Handle h) = 0;
    // ClosePrinter.
    virtual void chiudi(Handle h) = 0;

    // The id of the job that the spooler made of h's document once terminaDocumento accepted
    // it (before chiudi); 0 when it made none (an empty document) or cannot tell.
    virtual std::uint32_t idLavoro(Handle) { return 0; }
    // What has become of that job on that printer. A backend that cannot follow its jobs counts
    // them delivered once handed over.
    virtual StatoConsegna statoLavoro(const std::string& stampante, std::uint32_t id) {
        (void)stampante;
        (void)id;
        return {};
    }
    // How the user starts a stopped queue of that printer again, as the object of "per farla
    // ripartire:" ("le impostazioni della stampante").
    virtual std::string comeRiattivare(const std::string& stampante) {
        (void)stampante;
        return "le impostazioni della stampante";
    }

    // The bytes for h straight into the backend's block while they fit there, as a stream
    // buffer's put area takes characters; false when they do not (no block offered for h, or
    // no room left), and the caller calls scrivi instead. Either way they reach the document in
    // the order written. A device-ready file is written one byte per call: this keeps those
    // calls inline.
    bool accoda(Handle h, std::string_view dati) {
        if (h == 0 || h != manoBlocco_ ||
            dati.size() > static_cast<std::size_t>(fineBlocco_ - posBlocco_))
            return false;
        if (dati.size() == 1) {
            *posBlocco_++ = dati[0];
        } else if (!dati.empty()) {
            std::memcpy(posBlocco_, dati.data(), dati.size());
            posBlocco_ += dati.size();
        }
        return true;
    }

protected:
    // The backend's put area: the free part [pos, fine) of the block of h's document.
    void offriBlocco(Handle h, char* pos, char* fine) {
        manoBlocco_ = h;
        posBlocco_ = pos;
        fineBlocco_ = fine;
    }
    // Takes the put area back: where the bytes written into it end (nullptr when none offered).
    char* ritiraBlocco() {
        char* fine = posBlocco_;
        manoBlocco_ = 0;
        posBlocco_ = fineBlocco_ = nullptr;
        return fine;
    }

private:
    Handle manoBlocco_ = 0;
    char* posBlocco_ = nullptr;
    char* fineBlocco_ = nullptr;
};

}  // namespace velmarin
