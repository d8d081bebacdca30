// The program-wide pieces that are not the window's: the raw print job state (hPrinter and
// StampantePredefinita live in LavoroStampa) and the file-existence test.
#pragma once

#include <string>

namespace velmarin {

// True when the file's length can be read, whatever it is (an empty file is there). Every failure
// of the query counts as "no".
bool EsisteFile(const std::string& percorso);

}  // namespace velmarin
