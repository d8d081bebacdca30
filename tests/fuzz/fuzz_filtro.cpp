// The open-file request's filter text: converted, every "|" and ":" is a NUL and two NULs close
// it; any pair asked for is a description, a NUL and a pattern that stand in it in that order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CommonDialog.h"

using namespace velmarin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    const std::string filtro(reinterpret_cast<const char*>(dati), n);
    const std::string convertito = ConvertiFiltro(filtro);
    if (convertito.size() != filtro.size() + 2 || convertito.substr(filtro.size()) != std::string(2, '\0'))
        std::abort();
    for (std::size_t i = 0; i < filtro.size(); ++i) {
        const char atteso = (filtro[i] == '|' || filtro[i] == ':') ? '\0' : filtro[i];
        if (convertito[i] != atteso) std::abort();
    }

    // Pairs numbered from 1; the walk below is the request's own reading of the list.
    std::size_t inizio = 0;
    for (std::int32_t k = 1; k <= 8; ++k) {
        const std::string coppia = CoppiaFiltro(convertito, k);
        if (coppia.empty()) break;
        if (convertito.compare(inizio, coppia.size(), coppia) != 0) std::abort();
        const std::size_t nul = coppia.find('\0');
        if (nul == std::string::npos || nul == 0 || coppia.find('\0', nul + 1) != std::string::npos)
            std::abort();
        if (convertito[inizio + coppia.size()] != '\0') std::abort();
        inizio += coppia.size() + 1;
    }
    if (!CoppiaFiltro(convertito, 0).empty() || !CoppiaFiltro(convertito, -1).empty()) std::abort();

    const std::string buffer = RiempiBuffer(filtro);
    if (buffer.compare(0, filtro.size(), filtro) != 0) std::abort();
    return 0;
}
