// How a file's bytes are text: the one classification pass over a file (whether it is
// device-ready, and its encoding) and the decoder that turns its bytes, in pieces of any size,
// into Unicode code points. The sender converts those into the embosser's code page; the
// braille translation takes them as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FilePiattaforma.h"
#include "PaginaCodici.h"

namespace velmarin {

enum class Codifica {
    Ascii,         // no byte above 127: the same text in UTF-8 and in every code page
    Utf8,          // valid UTF-8 that holds some character beyond ASCII, with no mark
    Utf8ConBom,    // begins with the UTF-8 byte order mark EF BB BF
    Utf16Le,       // begins with the mark FF FE
    Utf16Be,       // begins with the mark FE FF
    PaginaCodici,  // none of these: the bytes are codes of the embosser's code page
};

// Whether the file's text is Unicode, to be converted into the embosser's code page; the other
// files already hold its codes.
constexpr bool InUnicode(Codifica c) {
    return c == Codifica::Utf8 || c == Codifica::Utf8ConBom || c == Codifica::Utf16Le ||
           c == Codifica::Utf16Be;
}

struct Classificazione {
    bool escape = false;  // some line, its leading spaces skipped, begins with ESC: device-ready
    Codifica codifica = Codifica::Ascii;  // meaningful only when !escape
};

// The classification pass, over the file's bytes given in order in pieces of any size. Lines
// follow RegolaRighe; the test for ESC and the encoding are read from the same bytes at once, 64
// at a time (with SSE2), and bytes are looked at one by one only before an ESC, at the end of a
// piece, and around the rarer UTF-8 leads (E0 ED F0 F4) or what is no UTF-8.
class Classificatore {
public:
    explicit Classificatore(RegolaRighe regola = kRegolaRighe) : regola_(regola) {}

    // The next piece. False once a line that begins with ESC has been found: the answer can no
    // longer change, and the rest of the file need not be read.
    bool esamina(std::string_view pezzo);
    // The answer, after the last piece.
    Classificazione risultato() const;

private:
    struct Blocco64;
    // Each takes the bytes from `base` of the piece at p, with one bit a byte.
    bool escape(const char* p, std::size_t base, std::uint64_t esc, std::size_t& dopoEsc);
    void utf8(const char* p, std::size_t base, std::size_t n, std::uint64_t alti);
    bool utf8Blocco(const Blocco64& b, std::size_t base, std::uint64_t alti);
    bool aInizioRiga(const char* p, std::size_t limite, std::size_t fine) const;
    void nonUtf8() {
        utf8_ = false;
        validare_ = false;
    }

    RegolaRighe regola_;
    unsigned char primi_[3] = {};  // the file's first bytes, for the byte order mark
    std::size_t nPrimi_ = 0;
    bool escape_ = false;
    bool inizioRiga_ = true;  // the current line holds nothing but spaces so far
    bool ultimoCr_ = false;   // the last byte seen was CR
    bool ascii_ = true;
    bool utf8_ = true;        // valid UTF-8 so far
    bool validare_ = true;    // UTF-8 still worth checking (no mark, nothing invalid yet)
    int seguenti_ = 0;        // continuation bytes still due in the UTF-8 sequence begun
    unsigned char minimo_ = 0x80, massimo_ = 0xBF;  // the range of the next of them
    std::size_t prossimo_ = 0;  // where, in the current piece, the next of them must stand
};

// The code points of a file in `codifica`, from its bytes in pieces of any size, in order. A
// sequence cut by a piece's end is held for the next; the byte order mark is dropped; what is
// not a character (invalid UTF-8, a lone UTF-16 surrogate, a code the page leaves undefined)
// becomes U+FFFD. Ascii and PaginaCodici files are read as codes of `pagina`.
class DecodificatoreTesto {
public:
    DecodificatoreTesto(Codifica codifica, PaginaCodici pagina);

    // Appends the code points of `pezzo` to `uscita`: at most one for each byte, and one more.
    void decodifica(std::string_view pezzo, std::u32string& uscita);
    // The same into `uscita`, which has room for pezzo.size() + 1 of them; gives how many.
    std::size_t decodifica(std::string_view pezzo, char32_t* uscita);
    // The end of the file: a sequence still held, cut short, becomes U+FFFD.
    void concludi(std::u32string& uscita);

private:
    void emetti(char32_t c, char32_t*& o) {
        // A mark at the very start is no character of the text.
        if (primo_) {
            primo_ = false;
            if (c == U'\uFEFF') return;
        }
        *o++ = c;
    }
    void utf8(const unsigned char* p, std::size_t n, char32_t*& o);
    void utf16(const unsigned char* p, std::size_t n, char32_t*& o);
    void unita16(char32_t u, char32_t*& o);

    Codifica codifica_;
    PaginaCodici pagina_;
    bool primo_ = true;
    // UTF-8: the sequence being put together.
    char32_t cp_ = 0;
    int seguenti_ = 0;
    unsigned char minimo_ = 0x80, massimo_ = 0xBF;
    // UTF-16: the first byte of a unit, and a high surrogate waiting for its pair.
    int byteTenuto_ = -1;
    char32_t alto_ = 0;
};

}  // namespace velmarin
