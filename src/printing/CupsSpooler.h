// The spooler seam over CUPS (libcups): the destinations of the print server and raw jobs on them.
#pragma once

#include <memory>

#include "Spooler.h"

namespace velmarin {

// Talks to the server named by the usual CUPS client setup (CUPS_SERVER, client.conf).
std::unique_ptr<Spooler> creaSpoolerCups();

}  // namespace velmarin
