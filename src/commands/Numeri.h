// Numbers typed in text boxes: the numeric test (regional settings) and the reading of a value
// ("." only as decimal point), which deliberately differ.
#pragma once

#include <string_view>

#include "FormatoRegionale.h"

namespace velmarin {

// True when the whole text, blanks before and after allowed, is a number as `formato` writes
// numbers. An empty or blank text is not numeric.
bool IsNumeric(std::string_view testo, const FormatoNumeri& formato);

// The value read from the start of the text: "." is the only decimal point, blanks inside are
// skipped, reading stops at the first character that cannot continue the number, and a text that
// does not begin with a number reads as 0.
double Val(std::string_view testo);

}  // namespace velmarin
