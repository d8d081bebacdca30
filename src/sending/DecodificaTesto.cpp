#include "DecodificaTesto.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VELMARIN_SSE2 1
#endif

namespace velmarin {

namespace {

constexpr unsigned char CR = 13;
constexpr unsigned char LF = 10;
constexpr unsigned char ESC = 27;
constexpr char32_t kSostituto = U'\uFFFD';

// The bytes above 127 and the ESC bytes of the 64 at p, one bit each. False when there are none:
// most blocks of a text file end there.
bool maschere(const char* p, std::uint64_t& alti, std::uint64_t& esc) {
#ifdef VELMARIN_SSE2
    const __m128i e = _mm_set1_epi8(static_cast<char>(ESC));
    __m128i v[4];
    for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i o = _mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]));
    const __m128i q = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v[0], e), _mm_cmpeq_epi8(v[1], e)),
                                   _mm_or_si128(_mm_cmpeq_epi8(v[2], e), _mm_cmpeq_epi8(v[3], e)));
    if ((_mm_movemask_epi8(o) | _mm_movemask_epi8(q)) == 0) return false;
    alti = esc = 0;
    for (int k = 0; k < 4; ++k) {
        alti |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(v[k]))} << (16 * k);
        esc |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[k], e)))}
               << (16 * k);
    }
    return true;
#else
    alti = esc = 0;
    for (int k = 0; k < 64; ++k) {
        const auto c = static_cast<unsigned char>(p[k]);
        alti |= std::uint64_t{c >= 0x80} << k;
        esc |= std::uint64_t{c == ESC} << k;
    }
    return (alti | esc) != 0;
#endif
}

// The end of the run of spaces that ends at `fine` (exclusive), going back no further than
// `limite`: the index just after the last byte before fine that is not a space, or limite.
std::size_t dopoUltimoNonSpazio(const char* p, std::size_t limite, std::size_t fine) {
    std::size_t j = fine;
#ifdef VELMARIN_SSE2
    const __m128i spazio = _mm_set1_epi8(' ');
    while (j >= limite + 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j - 16));
        const unsigned diversi = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, spazio))) & 0xFFFF;
        if (diversi) return j - 16 + (32 - static_cast<std::size_t>(std::countl_zero(diversi)));
        j -= 16;
    }
#endif
    while (j > limite && p[j - 1] == ' ') --j;
    return j;
}

}  // namespace

// ---- Classificatore ----------------------------------------------------------------------------

bool Classificatore::aInizioRiga(const char* p, std::size_t limite, std::size_t fine) const {
    const std::size_t j = dopoUltimoNonSpazio(p, limite, fine);
    if (j == 0) return inizioRiga_;  // spaces back to the piece's start: as the line stood there
    if (j == limite) return false;   // back to an ESC inside the line
    const auto b = static_cast<unsigned char>(p[j - 1]);
    if (b == CR) return true;
    if (b != LF) return false;
    if (regola_ == RegolaRighe::AncheLf) return true;
    // Under the CR rule an LF ends nothing, unless it is the second byte of CR LF.
    return j >= 2 ? static_cast<unsigned char>(p[j - 2]) == CR : ultimoCr_;
}

void Classificatore::blocco(const char* p, std::size_t base, std::size_t n, std::uint64_t alti,
                            std::uint64_t esc, std::size_t& dopoEsc) {
    for (; esc; esc &= esc - 1) {
        const std::size_t i = base + static_cast<std::size_t>(std::countr_zero(esc));
        if (aInizioRiga(p, dopoEsc, i)) {
            escape_ = true;
            return;
        }
        dopoEsc = i + 1;
    }
    if (alti) ascii_ = false;
    if (!validare_) return;
    for (; alti; alti &= alti - 1) {
        const std::size_t i = base + static_cast<std::size_t>(std::countr_zero(alti));
        const auto c = static_cast<unsigned char>(p[i]);
        if (seguenti_ > 0) {
            // Right after the byte before, and in its range: an ASCII byte between ends it short.
            if (i != prossimo_ || c < minimo_ || c > massimo_) return nonUtf8();
            --seguenti_;
            minimo_ = 0x80;
            massimo_ = 0xBF;
        } else if (c >= 0xC2 && c <= 0xDF) {
            seguenti_ = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            seguenti_ = 2;
            if (c == 0xE0) minimo_ = 0xA0;  // no overlong forms
            if (c == 0xED) massimo_ = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            seguenti_ = 3;
            if (c == 0xF0) minimo_ = 0x90;
            if (c == 0xF4) massimo_ = 0x8F;  // nothing past U+10FFFF
        } else {
            return nonUtf8();
        }
        prossimo_ = i + 1;
    }
    if (seguenti_ > 0 && prossimo_ < base + n) nonUtf8();
}

bool Classificatore::esamina(std::string_view pezzo) {
    if (escape_) return false;
    const char* const p = pezzo.data();
    const std::size_t n = pezzo.size();
    if (n == 0) return true;
    for (std::size_t k = 0; nPrimi_ < 3 && k < n; ++k) primi_[nPrimi_++] = static_cast<unsigned char>(p[k]);
    // With a mark the encoding is known: the rest is read for ESC alone.
    if ((nPrimi_ >= 2 && ((primi_[0] == 0xFF && primi_[1] == 0xFE) ||
                          (primi_[0] == 0xFE && primi_[1] == 0xFF))) ||
        (nPrimi_ == 3 && primi_[0] == 0xEF && primi_[1] == 0xBB && primi_[2] == 0xBF))
        validare_ = false;

    if (seguenti_ > 0) prossimo_ = 0;  // a sequence begun in the piece before goes on here
    std::size_t dopoEsc = 0;
    std::uint64_t alti = 0, esc = 0;
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        if (maschere(p + i, alti, esc))
            blocco(p, i, 64, alti, esc, dopoEsc);
        else if (validare_ && seguenti_ > 0)
            nonUtf8();
        if (escape_) return false;
    }
    if (i < n) {
        alignas(16) char resto[64] = {};
        std::memcpy(resto, p + i, n - i);
        if (maschere(resto, alti, esc))
            blocco(p, i, n - i, alti, esc, dopoEsc);
        else if (validare_ && seguenti_ > 0)
            nonUtf8();
        if (escape_) return false;
    }
    inizioRiga_ = aInizioRiga(p, dopoEsc, n);
    ultimoCr_ = static_cast<unsigned char>(p[n - 1]) == CR;
    return true;
}

Classificazione Classificatore::risultato() const {
    Classificazione r;
    r.escape = escape_;
    if (nPrimi_ == 3 && primi_[0] == 0xEF && primi_[1] == 0xBB && primi_[2] == 0xBF)
        r.codifica = Codifica::Utf8ConBom;
    else if (nPrimi_ >= 2 && primi_[0] == 0xFF && primi_[1] == 0xFE)
        r.codifica = Codifica::Utf16Le;
    else if (nPrimi_ >= 2 && primi_[0] == 0xFE && primi_[1] == 0xFF)
        r.codifica = Codifica::Utf16Be;
    else if (ascii_)
        r.codifica = Codifica::Ascii;
    else if (utf8_ && seguenti_ == 0)
        r.codifica = Codifica::Utf8;
    else
        r.codifica = Codifica::PaginaCodici;
    return r;
}

// ---- DecodificatoreTesto -----------------------------------------------------------------------

DecodificatoreTesto::DecodificatoreTesto(Codifica codifica, PaginaCodici pagina)
    : codifica_(codifica), pagina_(std::move(pagina)), primo_(InUnicode(codifica)) {}

void DecodificatoreTesto::decodifica(std::string_view pezzo, std::u32string& uscita) {
    const std::size_t prima = uscita.size();
    uscita.resize(prima + pezzo.size() + 1);
    char32_t* o = uscita.data() + prima;
    const auto* p = reinterpret_cast<const unsigned char*>(pezzo.data());
    switch (codifica_) {
    case Codifica::Utf8:
    case Codifica::Utf8ConBom: utf8(p, pezzo.size(), o); break;
    case Codifica::Utf16Le:
    case Codifica::Utf16Be: utf16(p, pezzo.size(), o); break;
    case Codifica::Ascii:
    case Codifica::PaginaCodici:
        for (std::size_t i = 0; i < pezzo.size(); ++i) *o++ = pagina_.carattere(p[i]);
        break;
    }
    uscita.resize(static_cast<std::size_t>(o - uscita.data()));
}

void DecodificatoreTesto::concludi(std::u32string& uscita) {
    char32_t resto[2];
    char32_t* o = resto;
    if (seguenti_ > 0) emetti(kSostituto, o);
    if (alto_) emetti(kSostituto, o);
    if (byteTenuto_ >= 0) emetti(kSostituto, o);
    seguenti_ = 0;
    alto_ = 0;
    byteTenuto_ = -1;
    uscita.append(resto, o);
}

void DecodificatoreTesto::utf8(const unsigned char* p, std::size_t n, char32_t*& o) {
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (seguenti_ > 0) {
            if (c < minimo_ || c > massimo_) {
                // Cut short: the bytes so far are one U+FFFD, and this one starts afresh.
                seguenti_ = 0;
                emetti(kSostituto, o);
                continue;
            }
            cp_ = cp_ << 6 | (c & 0x3F);
            minimo_ = 0x80;
            massimo_ = 0xBF;
            ++i;
            if (--seguenti_ == 0) emetti(cp_, o);
            continue;
        }
#ifdef VELMARIN_SSE2
        // Runs of ASCII, 16 bytes at a time.
        if (!primo_) {
            const __m128i zero = _mm_setzero_si128();
            while (i + 16 <= n) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                if (const auto alti = static_cast<unsigned>(_mm_movemask_epi8(v))) {
                    // The ASCII bytes before the first that is not.
                    for (const std::size_t fine = i + static_cast<std::size_t>(std::countr_zero(alti)); i < fine;)
                        *o++ = p[i++];
                    break;
                }
                const __m128i basso = _mm_unpacklo_epi8(v, zero), alto = _mm_unpackhi_epi8(v, zero);
                auto* d = reinterpret_cast<__m128i*>(o);
                _mm_storeu_si128(d, _mm_unpacklo_epi16(basso, zero));
                _mm_storeu_si128(d + 1, _mm_unpackhi_epi16(basso, zero));
                _mm_storeu_si128(d + 2, _mm_unpacklo_epi16(alto, zero));
                _mm_storeu_si128(d + 3, _mm_unpackhi_epi16(alto, zero));
                o += 16;
                i += 16;
            }
            if (i == n) break;
            if (p[i] < 0x80) {
                emetti(p[i++], o);
                continue;
            }
        }
#endif
        const unsigned char lead = p[i++];
        minimo_ = 0x80;
        massimo_ = 0xBF;
        if (lead < 0x80) {
            emetti(lead, o);
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            seguenti_ = 1;
            cp_ = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            seguenti_ = 2;
            cp_ = lead & 0x0F;
            if (lead == 0xE0) minimo_ = 0xA0;
            if (lead == 0xED) massimo_ = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            seguenti_ = 3;
            cp_ = lead & 0x07;
            if (lead == 0xF0) minimo_ = 0x90;
            if (lead == 0xF4) massimo_ = 0x8F;
        } else {
            emetti(kSostituto, o);
        }
    }
}

void DecodificatoreTesto::unita16(char32_t u, char32_t*& o) {
    if (alto_) {
        if (u >= 0xDC00 && u <= 0xDFFF) {
            emetti(0x10000 + ((alto_ - 0xD800) << 10) + (u - 0xDC00), o);
            alto_ = 0;
            return;
        }
        emetti(kSostituto, o);
        alto_ = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF)
        alto_ = u;
    else if (u >= 0xDC00 && u <= 0xDFFF)
        emetti(kSostituto, o);
    else
        emetti(u, o);
}

void DecodificatoreTesto::utf16(const unsigned char* p, std::size_t n, char32_t*& o) {
    const bool le = codifica_ == Codifica::Utf16Le;
    std::size_t i = 0;
    if (byteTenuto_ >= 0 && n > 0) {
        const auto primo = static_cast<char32_t>(byteTenuto_);
        unita16(le ? primo | char32_t{p[0]} << 8 : primo << 8 | p[0], o);
        byteTenuto_ = -1;
        i = 1;
    }
    for (; i + 2 <= n; i += 2)
        unita16(le ? p[i] | char32_t{p[i + 1]} << 8 : char32_t{p[i]} << 8 | p[i + 1], o);
    if (i < n) byteTenuto_ = p[i];
}

}  // namespace velmarin
