// The number separators of the user's regional settings, as the platform reports them.
#pragma once

namespace velmarin {

// How the user's regional settings write numbers.
struct FormatoNumeri {
    char separatoreDecimale = '.';
    char separatoreMigliaia = ',';  // '\0' when the locale groups with nothing
};

// The formats of the environment's regional settings (LC_NUMERIC), read when called.
FormatoNumeri formatoRegionale();

}  // namespace velmarin
