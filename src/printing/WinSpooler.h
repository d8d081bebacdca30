// The spooler seam over winspool: printer list, default printer and raw jobs with the ANSI
// entry points. Names are UTF-8 here and in the system code page at the API.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// What one GetJob call at level 1 did: whether it succeeded, the last error it left (the caller
// clears it first: Wine fails without setting one for a job it does not know), and the size it
// asked for.
struct RispostaGetJob {
    bool riuscita = false;
    unsigned long errore = 0;
    unsigned long serve = 0;
};
// One GetJob call for one job, into `buffer` (an empty one asks for the size).
using ChiamataGetJob = std::function<RispostaGetJob(std::vector<unsigned char>& buffer)>;

// A job as its queue tells it: the size asked first, then the record. A job may leave the queue
// between the two calls (it has just been printed): the size is asked again, and a queue that
// no longer knows the job at any step has done with it.
struct LetturaLavoro {
    enum class Esito { Trovato, Sparito, NonSiPuoChiedere };
    Esito esito = Esito::Sparito;
    unsigned long stato = 0;  // JOB_STATUS_*, when found
    std::string testo;        // pStatus in UTF-8, when found
    unsigned long codice = 0; // the error, when the queue could not be asked
};
LetturaLavoro leggiLavoro(const ChiamataGetJob& getJob);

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
