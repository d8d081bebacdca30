// The spooler seam over winspool: printer list, default printer and raw jobs with the ANSI
// entry points. Names are UTF-8 here and in the system code page at the API.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Spooler.h"

namespace velmarin {

// The short Italian reason for a Win32 error code of the spooler calls.
std::string motivoSpooler(unsigned long codice);

// What the spooler's status bits say became of a job (JOB_STATUS_*, of JOB_INFO_1) on its
// printer (PRINTER_STATUS_*, of PRINTER_INFO_2), with the job's own status text (pStatus, UTF-8)
// for the cases that no bit names: the one place where they become a reason. `trovato` is false
// when the queue no longer holds the job, as once it has been printed.
StatoConsegna consegnaDaStato(bool trovato, unsigned long statoLavoro, unsigned long statoStampante,
                              const std::string& testoStato);

class WinSpooler : public Spooler {
public:
    WinSpooler() = default;
    WinSpooler(const WinSpooler&) = delete;
    WinSpooler& operator=(const WinSpooler&) = delete;
    ~WinSpooler() override;

    std::vector<std::string> stampanti() override;
    std::string predefinita() override;
    // An embosser is added as a printer with the driver that passes the bytes on unchanged.
    std::string comeAggiungereStampante() const override {
        return "Aggiungere l'embosser in Impostazioni, Stampanti e scanner, con il driver "
               "\"Generic / Text Only\", e riprovare.";
    }

    Handle apri(const std::string& nome) override;
    EsitoSpooler iniziaDocumento(Handle h, const std::string& nomeDocumento) override;
    EsitoSpooler scrivi(Handle h, std::string_view dati) override;
    EsitoSpooler terminaDocumento(Handle h) override;
    void annullaDocumento(Handle h) override;
    void chiudi(Handle h) override;
    std::uint32_t idLavoro(Handle h) override;
    StatoConsegna statoLavoro(const std::string& stampante, std::uint32_t id) override;

private:
    // What this handle's document has reached: the job is deleted by id even after it was handed
    // to the spooler, and an unfinished one is aborted.
    struct Documento {
        std::uint32_t idLavoro = 0;
        bool aperto = false;   // StartDocPrinter done, EndDocPrinter not yet
        bool pagina = false;   // StartPagePrinter done, EndPagePrinter not yet
        std::unique_ptr<char[]> blocco;  // bytes written and not yet handed to WritePrinter
        std::size_t pieno = 0;
        EsitoSpooler guasto;   // the first failed WritePrinter: every later write fails with it
    };
    EsitoSpooler consegna(Handle h, const char* dati, std::size_t n);
    EsitoSpooler svuota(Handle h, Documento& doc);
    // The put area is the free part of one document's block: given to it while it takes bytes,
    // taken back (and its fill counted) before anything else touches a document.
    void cediBlocco(Handle h, Documento& doc);
    void riprendiBlocco();

    std::map<Handle, Documento> documenti_;
    Documento* conBlocco_ = nullptr;
};

}  // namespace velmarin
