// A text file's bytes as Unicode characters, in pieces of any size: UTF-8 or UTF-16 by their byte
// order mark (dropped), UTF-8 without one when the whole file is valid UTF-8, else Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmarin {

enum class CodificaTesto { Utf8, Utf16Le, Utf16Be, Windows1252 };

// Decides the encoding from the whole file; `inizio` and `valido` come from one reading of it.
class RiconoscimentoCodifica {
public:
    void aggiungi(std::string_view byte);
    CodificaTesto codifica() const;

private:
    std::string inizio_;      // the first bytes, for the byte order mark
    bool valido_ = true;      // valid UTF-8 so far
    int seguito_ = 0;         // continuation bytes still due
    char32_t minimo_ = 0;     // the least code point the sequence under way may give
    char32_t parziale_ = 0;
};

class Decodificatore {
public:
    explicit Decodificatore(CodificaTesto codifica) : codifica_(codifica) {}
    // Appends to `uscita` the characters of `byte`; a sequence cut at the piece's end waits for
    // the next one. An invalid sequence gives U+FFFD.
    void decodifica(std::string_view byte, std::u32string& uscita);
    // The end of the file: a sequence left unfinished gives U+FFFD.
    void fine(std::u32string& uscita);

private:
    CodificaTesto codifica_;
    std::string resto_;
    bool inizio_ = true;  // the byte order mark is still to be dropped
};

}  // namespace velmarin
