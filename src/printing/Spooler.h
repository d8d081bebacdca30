// The platform's printers and raw print jobs: one small interface, a CUPS and a winspool backend.
// Only the backends talk to libcups or winspool; everything else sees this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

// What the spooler said of one call. Backends decide on status codes, never on message strings.
struct EsitoSpooler {
    enum class Stato {
        Ok,
        CodaInPausa,   // accepted, but the queue holds it: nothing reaches the device for now
        Errore,        // refused or failed; motivo says why
    };
    Stato stato = Stato::Ok;
    std::string motivo;  // UTF-8, Italian, for the user; empty when Ok

    bool ok() const { return stato == Stato::Ok; }
    static EsitoSpooler riuscito() { return {}; }
    static EsitoSpooler errore(std::string m) { return {Stato::Errore, std::move(m)}; }
};

class Spooler {
public:
    using Handle = std::uintptr_t;  // 0 is no printer

    virtual ~Spooler() = default;

    // Device names (UTF-8) of the installed printers, in the platform's order. Empty when none
    // or when the print server cannot be reached.
    virtual std::vector<std::string> stampanti() = 0;
    // The system's (user's) default printer, empty when there is none.
    virtual std::string predefinita() = 0;

    // OpenPrinter: 0 when the name is not recognised.
    virtual Handle apri(const std::string& nome) = 0;
    // StartDocPrinter (level 1, no output file, default datatype = raw) and StartPagePrinter.
    virtual EsitoSpooler iniziaDocumento(Handle h, const std::string& nomeDocumento) = 0;
    // WritePrinter, once, with exactly these bytes; anything less than all of them is an error.
    virtual EsitoSpooler scrivi(Handle h, std::string_view dati) = 0;
    // EndPagePrinter and EndDocPrinter: the document is complete and handed to the spooler.
    virtual EsitoSpooler terminaDocumento(Handle h) = 0;
    // Withdraws the document being built so that nothing half-sent stays in the queue.
    virtual void annullaDocumento(Handle h) = 0;
    // ClosePrinter.
    virtual void chiudi(Handle h) = 0;
};

}  // namespace velmarin
