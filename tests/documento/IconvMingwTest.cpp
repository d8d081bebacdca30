// The iconv that the Windows build gives poppler's C++ interface (src/lettori/mingw/poppler),
// held to iconv's contract: what poppler does after E2BIG, EILSEQ or EINVAL rests on how far the
// input and the output were advanced.
#include <gtest/gtest.h>

#include <string>

#include "iconv.h"

namespace {

struct Esito {
    std::string uscita;
    std::size_t ritorno;
    int errore;  // errno when ritorno is -1, else 0
    std::size_t avanzati;  // input bytes taken
};

Esito Converti(const char* verso, const char* da, const std::string& ingresso, std::size_t spazio) {
    const iconv_t cd = iconv_open(verso, da);
    EXPECT_NE(cd, static_cast<iconv_t>(-1));
    std::string uscita(spazio, '\0');
    char* in = const_cast<char*>(ingresso.data());
    std::size_t sinistra = ingresso.size();
    char* out = uscita.data();
    std::size_t destra = spazio;
    errno = 0;
    const std::size_t r = iconv(cd, &in, &sinistra, &out, &destra);
    const int e = r == static_cast<std::size_t>(-1) ? errno : 0;
    iconv_close(cd);
    EXPECT_EQ(in - ingresso.data(), static_cast<std::ptrdiff_t>(ingresso.size() - sinistra));
    EXPECT_EQ(out - uscita.data(), static_cast<std::ptrdiff_t>(spazio - destra));
    uscita.resize(spazio - destra);
    return {uscita, r, e, ingresso.size() - sinistra};
}

constexpr std::size_t kErrore = static_cast<std::size_t>(-1);

}  // namespace

TEST(IconvMingw, ConvertsBetweenUtf8AndUtf16LeAndStopsWhereIconvDoes) {
    struct Caso {
        const char* verso;
        const char* da;
        std::string ingresso;
        std::size_t spazio;
        Esito atteso;
    };
    const Caso casi[] = {
        // è, €, ’ and 𝄞 (a surrogate pair), both ways.
        {"UTF-8", "UTF-16LE", std::string("\xE8\x00\xAC\x20\x19\x20\x34\xD8\x1E\xDD", 10), 16,
         {"\xC3\xA8\xE2\x82\xAC\xE2\x80\x99\xF0\x9D\x84\x9E", 0, 0, 10}},
        {"UTF-16LE", "UTF-8", "a\xC3\xA8\xE2\x82\xAC\xF0\x9D\x84\x9E", 16,
         {std::string("a\x00\xE8\x00\xAC\x20\x34\xD8\x1E\xDD", 10), 0, 0, 10}},
        // No room for the next character: what fits, then E2BIG, the rest left to convert.
        {"UTF-8", "UTF-16LE", std::string("a\x00\xAC\x20", 4), 3, {"a", kErrore, E2BIG, 2}},
        {"UTF-16LE", "UTF-8", "a\xF0\x9D\x84\x9E", 4, {std::string("a\x00", 2), kErrore, E2BIG, 1}},
        // A lone surrogate, a stray continuation byte, an overlong form, a surrogate in UTF-8,
        // beyond U+10FFFF: EILSEQ where it begins.
        {"UTF-8", "UTF-16LE", std::string("a\x00\x1E\xDD", 4), 8, {"a", kErrore, EILSEQ, 2}},
        {"UTF-8", "UTF-16LE", std::string("\x34\xD8" "a\x00", 4), 8, {"", kErrore, EILSEQ, 0}},
        {"UTF-16LE", "UTF-8", "a\x80", 8, {std::string("a\x00", 2), kErrore, EILSEQ, 1}},
        {"UTF-16LE", "UTF-8", "\xC0\xAF", 8, {"", kErrore, EILSEQ, 0}},
        {"UTF-16LE", "UTF-8", "\xE0\x80\xAF", 8, {"", kErrore, EILSEQ, 0}},
        {"UTF-16LE", "UTF-8", "\xED\xA0\x80", 8, {"", kErrore, EILSEQ, 0}},
        {"UTF-16LE", "UTF-8", "\xF4\x90\x80\x80", 8, {"", kErrore, EILSEQ, 0}},
        {"UTF-16LE", "UTF-8", "\xC3(", 8, {"", kErrore, EILSEQ, 0}},
        // Cut short at the end: EINVAL, the piece left.
        {"UTF-16LE", "UTF-8", "a\xE2\x82", 8, {std::string("a\x00", 2), kErrore, EINVAL, 1}},
        {"UTF-8", "UTF-16LE", std::string("a\x00\x34\xD8", 4), 8, {"a", kErrore, EINVAL, 2}},
        {"UTF-8", "UTF-16LE", std::string("a\x00\xE8", 3), 8, {"a", kErrore, EINVAL, 2}},
    };
    for (const Caso& c : casi) {
        const Esito e = Converti(c.verso, c.da, c.ingresso, c.spazio);
        SCOPED_TRACE(std::string(c.da) + " " + testing::PrintToString(c.ingresso));
        EXPECT_EQ(e.uscita, c.atteso.uscita);
        EXPECT_EQ(e.ritorno, c.atteso.ritorno);
        EXPECT_EQ(e.errore, c.atteso.errore);
        EXPECT_EQ(e.avanzati, c.atteso.avanzati);
    }
    // Any other pair is refused, as an iconv without it refuses it.
    errno = 0;
    EXPECT_EQ(iconv_open("UTF-8", "ISO-8859-1"), static_cast<iconv_t>(-1));
    EXPECT_EQ(errno, EINVAL);
}
