// The line reader and ContieneEscape on any bytes, any buffer size and either rule, against a
// plain reading of the line rule one byte at a time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Invio.h"

using namespace velmarin;

namespace {

// With "a\n\rb", SoloCr gives "a\n" and "b", since LF is then ordinary text, while AncheLf gives
// "a", "" and "b".
std::vector<std::string> righeAttese(const std::string& s, RegolaRighe regola) {
    std::vector<std::string> righe;
    std::string riga;
    bool aperta = false;  // some byte since the last line end
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\r' || (c == '\n' && regola == RegolaRighe::AncheLf)) {
            righe.push_back(riga);
            riga.clear();
            aperta = false;
            // CR LF is one line end under either rule. Without this skip the LF would add an empty
            // line, or under SoloCr begin the next one.
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            riga += c;
            aperta = true;
        }
    }
    // Text that stops without a line end still counts as a line, but a closing line end adds no
    // empty one after it.
    if (aperta) righe.push_back(riga);
    return righe;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    if (n < 2) return 0;
    // From 1 to 64, never zero; small sizes split lines across pieces.
    const std::size_t buffer = 1 + dati[0] % 64;
    const RegolaRighe regola = (dati[1] & 1) ? RegolaRighe::AncheLf : RegolaRighe::SoloCr;
    const std::string testo(reinterpret_cast<const char*>(dati) + 2, n - 2);

    std::istringstream in(testo);
    LettoreRighe lettore(in, regola, buffer);
    std::vector<std::string> righe;
    std::string riga;
    std::string_view pezzo;
    bool fine = false;
    while (lettore.prossimo(pezzo, fine)) {
        if (pezzo.size() > buffer) std::abort();
        riga += pezzo;
        if (fine) {
            righe.push_back(riga);
            riga.clear();
        }
    }
    const std::vector<std::string> attese = righeAttese(testo, regola);
    // Text left in riga means the last piece came without fine; letti must count the line ends
    // too.
    if (lettore.errore() || !riga.empty() || righe != attese || lettore.letti() != testo.size())
        std::abort();

    bool escape = false;
    for (const std::string& r : attese) {
        // Only the first non-space character counts: "  \x1b" qualifies, "a\x1b" does not.
        const auto primo = r.find_first_not_of(' ');
        if (primo != std::string::npos && r[primo] == '\x1b') escape = true;
    }
    std::istringstream di(testo);
    if (ContieneEscape(di, regola, buffer) != escape) std::abort();
    return 0;
}
