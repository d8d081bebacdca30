// iconv for poppler's C++ interface in the mingw-w64 build, which has none: the only two
// conversions it asks for, UTF-16LE to UTF-8 and back, kept to iconv's contract (as much as fits
// then E2BIG, EILSEQ at a malformed sequence, EINVAL at one cut short, the input advanced past
// what was converted), so that poppler's text reaches Velmarin as it does on Linux.
#ifndef VELMARIN_POPPLER_ICONV_H
#define VELMARIN_POPPLER_ICONV_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

typedef std::intptr_t iconv_t;

namespace velmarin_iconv {

constexpr iconv_t DaUtf8 = 1;   // UTF-8 to UTF-16LE
constexpr iconv_t DaUtf16 = 2;  // UTF-16LE to UTF-8

// The character at p (n bytes left) into c, and how many bytes it takes; 0 with errno set when
// the bytes are malformed (EILSEQ) or cut short (EINVAL).
inline std::size_t LeggiUtf8(const unsigned char* p, std::size_t n, char32_t& c) {
    const unsigned char b = p[0];
    const std::size_t lunghezza = b < 0x80 ? 1
                                  : b >= 0xC2 && b < 0xE0 ? 2
                                  : b >= 0xE0 && b < 0xF0 ? 3
                                  : b >= 0xF0 && b < 0xF5 ? 4
                                                          : 0;
    if (lunghezza == 0) {
        errno = EILSEQ;
        return 0;
    }
    c = lunghezza == 1 ? b : lunghezza == 2 ? b & 0x1F : lunghezza == 3 ? b & 0x0F : b & 0x07;
    std::size_t i = 1;
    for (; i < lunghezza && i < n && (p[i] & 0xC0) == 0x80; ++i) c = (c << 6) | (p[i] & 0x3F);
    if (i < lunghezza) {
        errno = i == n ? EINVAL : EILSEQ;
        return 0;
    }
    const char32_t minimo = lunghezza == 3 ? 0x800 : lunghezza == 4 ? 0x10000 : 0;
    if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        errno = EILSEQ;
        return 0;
    }
    return lunghezza;
}

inline std::size_t LeggiUtf16(const unsigned char* p, std::size_t n, char32_t& c) {
    if (n < 2) {
        errno = EINVAL;
        return 0;
    }
    c = p[0] | (p[1] << 8);
    if (c >= 0xDC00 && c < 0xE000) {
        errno = EILSEQ;
        return 0;
    }
    if (c < 0xD800 || c >= 0xDC00) return 2;
    if (n < 4) {
        errno = EINVAL;
        return 0;
    }
    const char32_t basso = p[2] | (p[3] << 8);
    if (basso < 0xDC00 || basso >= 0xE000) {
        errno = EILSEQ;
        return 0;
    }
    c = 0x10000 + ((c - 0xD800) << 10) + (basso - 0xDC00);
    return 4;
}

// c written at q in m bytes of room: how many it took, 0 (E2BIG) when it does not fit.
inline std::size_t ScriviUtf16(char32_t c, unsigned char* q, std::size_t m) {
    const std::size_t scritti = c >= 0x10000 ? 4 : 2;
    if (m < scritti) {
        errno = E2BIG;
        return 0;
    }
    if (c >= 0x10000) {
        const char32_t alto = 0xD800 + ((c - 0x10000) >> 10);
        const char32_t basso = 0xDC00 + ((c - 0x10000) & 0x3FF);
        q[0] = alto & 0xFF;
        q[1] = alto >> 8;
        q[2] = basso & 0xFF;
        q[3] = basso >> 8;
    } else {
        q[0] = c & 0xFF;
        q[1] = c >> 8;
    }
    return scritti;
}

inline std::size_t ScriviUtf8(char32_t c, unsigned char* q, std::size_t m) {
    const std::size_t scritti = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (m < scritti) {
        errno = E2BIG;
        return 0;
    }
    if (scritti == 1) {
        q[0] = static_cast<unsigned char>(c);
        return 1;
    }
    for (std::size_t i = scritti - 1; i > 0; --i) {
        q[i] = 0x80 | (c & 0x3F);
        c >>= 6;
    }
    q[0] = static_cast<unsigned char>((scritti == 2 ? 0xC0 : scritti == 3 ? 0xE0 : 0xF0) | c);
    return scritti;
}

}  // namespace velmarin_iconv

inline iconv_t iconv_open(const char* verso, const char* da) {
    if (std::strcmp(verso, "UTF-16LE") == 0 && std::strcmp(da, "UTF-8") == 0) {
        return velmarin_iconv::DaUtf8;
    }
    if (std::strcmp(verso, "UTF-8") == 0 && std::strcmp(da, "UTF-16LE") == 0) {
        return velmarin_iconv::DaUtf16;
    }
    errno = EINVAL;
    return static_cast<iconv_t>(-1);
}

inline int iconv_close(iconv_t) { return 0; }

inline std::size_t iconv(iconv_t cd, char** in, std::size_t* sinistra, char** out,
                         std::size_t* destra) {
    using namespace velmarin_iconv;
    if (in == nullptr || *in == nullptr) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*in);
    unsigned char* q = reinterpret_cast<unsigned char*>(*out);
    std::size_t esito = 0;
    while (*sinistra > 0) {
        char32_t c = 0;
        const std::size_t letti = cd == DaUtf8 ? LeggiUtf8(p, *sinistra, c) : LeggiUtf16(p, *sinistra, c);
        const std::size_t scritti =
            letti == 0 ? 0 : cd == DaUtf8 ? ScriviUtf16(c, q, *destra) : ScriviUtf8(c, q, *destra);
        if (scritti == 0) {
            esito = static_cast<std::size_t>(-1);
            break;
        }
        p += letti;
        *sinistra -= letti;
        q += scritti;
        *destra -= scritti;
    }
    *in = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
    *out = reinterpret_cast<char*>(q);
    return esito;
}

#endif
