// Numbers typed in text boxes: the numeric test (regional settings) and the reading of a value
// ("." only as decimal point), which deliberately differ.
#pragma once

#include <string_view>

namespace velmarin {

// How the user's regional settings write numbers.
struct FormatoNumeri {
    char separatoreDecimale = '.';
    char separatoreMigliaia = ',';  // '\0' when the locale groups with nothing
};

// The formats of the environment's regional settings (LC_NUMERIC), read when called.
FormatoNumeri formatoRegionale();

// True when the whole text, blanks before and after allowed, is a number as `formato` writes
// numbers. An empty or blank text is not numeric.
bool IsNumeric(std::string_view testo, const FormatoNumeri& formato);

// The value read from the start of the text: "." is the only decimal point, blanks inside are
// skipped, reading stops at the first character that cannot continue the number, and a text that
// does not begin with a number reads as 0.
double Val(std::string_view testo);

}  // namespace velmarin
