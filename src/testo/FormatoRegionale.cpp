#include "FormatoRegionale.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif

namespace velmarin {

namespace {

// The window's texts are UTF-8: a separator the regional settings write with more than one byte,
// or with a byte outside ASCII, can never be matched one char at a time, so it is not used.
bool separatoreUtile(const char* testo) {
    return testo != nullptr && testo[0] != '\0' && testo[1] == '\0' &&
           static_cast<unsigned char>(testo[0]) < 0x80;
}

FormatoNumeri formatoDa(const char* decimale, const char* migliaia) {
    FormatoNumeri formato;
    formato.separatoreDecimale = separatoreUtile(decimale) ? decimale[0] : '.';
    formato.separatoreMigliaia = separatoreUtile(migliaia) ? migliaia[0] : '\0';
    return formato;
}

}  // namespace

FormatoNumeri formatoRegionale() {
#ifdef _WIN32
    char decimale[8] = {};
    char migliaia[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimale, sizeof decimale) == 0)
        return {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, migliaia, sizeof migliaia) == 0)
        return {};
    return formatoDa(decimale, migliaia);
#else
    // Read from the environment itself, so the answer does not hang on whether (or how) the
    // program has called setlocale.
    locale_t regionale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (regionale == static_cast<locale_t>(0)) return {};
    const FormatoNumeri formato =
        formatoDa(nl_langinfo_l(RADIXCHAR, regionale), nl_langinfo_l(THOUSEP, regionale));
    freelocale(regionale);
    return formato;
#endif
}

}  // namespace velmarin
