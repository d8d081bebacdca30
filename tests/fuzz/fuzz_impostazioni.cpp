// The settings reader on any bytes: it never fails, DefaultPath always ends in the separator, and
// values without line ends or key texts come back from what the writer wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Impostazioni.h"

using namespace velmarin;

namespace {

// Nothing the reader would take for a line end, a key or the separator of key and value, so that
// the round trip is exact.
bool semplice(const std::string& s) {
    return s.find_first_of("\r\n=") == std::string::npos && s.find("DefaultPath") == std::string::npos &&
           s.find("Righe") == std::string::npos && s.find("Caratteri") == std::string::npos &&
           (s.empty() || (s.front() != ' ' && s.back() != ' '));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    if (n == 0) return 0;
    const RegolaRighe regola = (dati[0] & 1) ? RegolaRighe::AncheLf : RegolaRighe::SoloCr;
    const char separatore = (dati[0] & 2) ? '\\' : '/';
    const std::string_view contenuto(reinterpret_cast<const char*>(dati) + 1, n - 1);

    ValoriImpostazioni valori{"", "27", "29"};
    LeggiContenuto(contenuto, valori, separatore, regola);
    if (valori.DefaultPath.empty() || valori.DefaultPath.back() != separatore) std::abort();

    // The bytes read as three values, written and read again.
    const std::size_t terzo = contenuto.size() / 3;
    const ValoriImpostazioni scritti{std::string(contenuto.substr(0, terzo)) + separatore,
                                     std::string(contenuto.substr(terzo, terzo)),
                                     std::string(contenuto.substr(2 * terzo))};
    if (!semplice(scritti.DefaultPath) || !semplice(scritti.Righe) || !semplice(scritti.Caratteri))
        return 0;
    ValoriImpostazioni riletti{"x", "y", "z"};
    LeggiContenuto(ScriviContenuto(scritti), riletti, separatore, regola);
    if (riletti.DefaultPath != scritti.DefaultPath || riletti.Righe != scritti.Righe ||
        riletti.Caratteri != scritti.Caratteri)
        std::abort();
    return 0;
}
