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
}  // namespace velmarin_iconv

inline iconv_t iconv_open(const char* verso, const char* da) {
    if (std::strcmp(verso, "UTF-16LE") == 0 && std::strcmp(da, "UTF-8") == 0) return velmarin_iconv::DaUtf8;
    if (std::strcmp(verso, "UTF-8") == 0 && std::strcmp(da, "UTF-16LE") == 0) return velmarin_iconv::DaUtf16;
    errno = EINVAL;
    return static_cast<iconv_t>(-1);
}

inline int iconv_close(iconv_t) { return 0; }

inline std::size_t iconv(iconv_t cd, char** in, std::size_t* sinistra, char** out, std::size_t* destra) {
    if (in == nullptr || *in == nullptr) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*in);
    std::size_t n = *sinistra;
    unsigned char* q = reinterpret_cast<unsigned char*>(*out);
    std::size_t m = *destra;
    std::size_t esito = 0;
    while (n > 0) {
        char32_t c = 0;
        std::size_t letti = 0;
        if (cd == velmarin_iconv::DaUtf8) {
            const unsigned char b = p[0];
            std::size_t lunghezza = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3
                                  : b >= 0xF0 && b < 0xF5 ? 4 : 0;
            if (lunghezza == 0) { errno = EILSEQ; esito = static_cast<std::size_t>(-1); break; }
            c = lunghezza == 1 ? b : lunghezza == 2 ? b & 0x1F : lunghezza == 3 ? b & 0x0F : b & 0x07;
            std::size_t i = 1;
            for (; i < lunghezza && i < n; ++i) {
                if ((p[i] & 0xC0) != 0x80) break;
                c = (c << 6) | (p[i] & 0x3F);
            }
            if (i < lunghezza && i == n) { errno = EINVAL; esito = static_cast<std::size_t>(-1); break; }
            const char32_t minimo = lunghezza == 3 ? 0x800 : lunghezza == 4 ? 0x10000 : 0;
            if (i < lunghezza || c < minimo || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
                errno = EILSEQ;
                esito = static_cast<std::size_t>(-1);
                break;
            }
            letti = lunghezza;
            const std::size_t scritti = c >= 0x10000 ? 4 : 2;
            if (m < scritti) { errno = E2BIG; esito = static_cast<std::size_t>(-1); break; }
            if (c >= 0x10000) {
                const char32_t alto = 0xD800 + ((c - 0x10000) >> 10), basso = 0xDC00 + ((c - 0x10000) & 0x3FF);
                q[0] = alto & 0xFF; q[1] = alto >> 8; q[2] = basso & 0xFF; q[3] = basso >> 8;
            } else {
                q[0] = c & 0xFF; q[1] = c >> 8;
            }
            q += scritti;
            m -= scritti;
        } else {
            if (n < 2) { errno = EINVAL; esito = static_cast<std::size_t>(-1); break; }
            c = p[0] | (p[1] << 8);
            letti = 2;
            if (c >= 0xDC00 && c < 0xE000) { errno = EILSEQ; esito = static_cast<std::size_t>(-1); break; }
            if (c >= 0xD800 && c < 0xDC00) {
                if (n < 4) { errno = EINVAL; esito = static_cast<std::size_t>(-1); break; }
                const char32_t basso = p[2] | (p[3] << 8);
                if (basso < 0xDC00 || basso >= 0xE000) { errno = EILSEQ; esito = static_cast<std::size_t>(-1); break; }
                c = 0x10000 + ((c - 0xD800) << 10) + (basso - 0xDC00);
                letti = 4;
            }
            const std::size_t scritti = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
            if (m < scritti) { errno = E2BIG; esito = static_cast<std::size_t>(-1); break; }
            if (scritti == 1) {
                q[0] = static_cast<unsigned char>(c);
            } else {
                for (std::size_t i = scritti - 1; i > 0; --i) {
                    q[i] = 0x80 | (c & 0x3F);
                    c >>= 6;
                }
                q[0] = static_cast<unsigned char>((scritti == 2 ? 0xC0 : scritti == 3 ? 0xE0 : 0xF0) | c);
            }
            q += scritti;
            m -= scritti;
        }
        p += letti;
        n -= letti;
    }
    *in = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
    *sinistra = n;
    *out = reinterpret_cast<char*>(q);
    *destra = m;
    return esito;
}

#endif
