// The spooler seam over CUPS (libcups): the destinations of the print server and raw jobs on them.
#pragma once

#include <memory>

#include "Spooler.h"

namespace velmarin {

// How long any one request waits for the print server (to connect, to take data, to answer)
// before it gives up and the user is told that the server does not answer.
inline constexpr int kAttesaServerMs = 5000;

// Talks to the server named by the usual CUPS client setup (CUPS_SERVER, client.conf).
std::unique_ptr<Spooler> creaSpoolerCups();

}  // namespace velmarin
