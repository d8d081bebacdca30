// The spooler seam over CUPS (libcups): the destinations of the print server and raw jobs on them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Spooler.h"

namespace velmarin {

// How long any one request waits for the print server (to connect, to take data, to answer)
// before it gives up and the user is told that the server does not answer.
inline constexpr int kAttesaServerMs = 5000;

// Talks to the server named by the usual CUPS client setup (CUPS_SERVER, client.conf).
std::unique_ptr<Spooler> creaSpoolerCups();

// A job as the print server describes it: the IPP values that tell what became of it.
struct LavoroIpp {
    bool trovato = true;               // false: the server no longer knows the job
    int stato = 0;                     // job-state
    std::vector<std::string> motivi;   // job-state-reasons
    int pagine = 0;                    // job-impressions-completed (or job-media-sheets-completed)
    // The printer's state as the job met it (job-printer-state-*), or, for a job that has not
    // started, as it is now (printer-state-*).
    int statoStampante = 0;            // printer-state, 0 when not asked
    std::vector<std::string> motiviStampante;
    std::string messaggio;             // the server's message, in its own words and language
    // The printer is stopped because the server stopped it when a device failed a job (that
    // job's reasons say "printer-stopped"), not because someone paused it.
    bool fermataPerGuasto = false;
    std::string uriDispositivo;        // the queue's device-uri, when asked
};

// What those values say became of the job, with the reason as a clause for the user: the one
// place where the server's state and message become words. Decides on the IPP values only.
StatoConsegna consegnaDa(const LavoroIpp& lavoro);

}  // namespace velmarin
