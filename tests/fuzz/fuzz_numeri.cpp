// The numeric test and the reading of a value on any text: neither fails, a value is never NaN,
// and a text that passes the test with "." as its decimal point reads as the C library reads it.
#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Numeri.h"

using namespace velmarin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    if (n < 2) return 0;
    static const char separatori[] = {'.', ',', '\'', ' ', '\0'};
    const FormatoNumeri formato{separatori[dati[0] % 4], separatori[dati[1] % 5]};
    const std::string testo(reinterpret_cast<const char*>(dati) + 2, n - 2);

    const bool numerico = IsNumeric(testo, formato);
    const double valore = Val(testo);
    if (std::isnan(valore)) std::abort();
    if (testo.find_first_of("0123456789") == std::string::npos && valore != 0.0) std::abort();

    // A plain number ("." decimal point, no grouping, nothing inside but the number itself).
    if (numerico && formato.separatoreDecimale == '.' && testo.find(',') == std::string::npos &&
        testo.find('\'') == std::string::npos && testo.find('\0') == std::string::npos) {
        const auto inizio = testo.find_first_not_of(" \t");
        const std::string nudo = testo.substr(inizio, testo.find_last_not_of(" \t") - inizio + 1);
        if (nudo.find_first_of(" \t\n") != std::string::npos) return 0;
        std::setlocale(LC_NUMERIC, "C");
        errno = 0;
        const double atteso = std::strtod(nudo.c_str(), nullptr);
        // Out of range the two may round an underflow differently.
        if (errno == ERANGE || (atteso != 0.0 && std::fabs(atteso) < DBL_MIN)) return 0;
        if (valore != atteso) std::abort();
    }
    return 0;
}
