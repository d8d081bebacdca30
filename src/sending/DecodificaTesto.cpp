#include "DecodificaTesto.h"

#include <algorithm>
#include <bit>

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

#ifdef VELMARIN_SSE2
inline __m128i byte(int c) { return _mm_set1_epi8(static_cast<char>(c)); }
inline __m128i comeE(__m128i x) { return x; }
inline __m128i esc(__m128i x) { return _mm_cmpeq_epi8(x, byte(ESC)); }
#endif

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

#ifdef VELMARIN_SSE2

// 64 bytes as four vectors, and a test of each byte as 64 bits, byte i as bit i.
struct Classificatore::Blocco64 {
    __m128i v[4];
    explicit Blocco64(const char* p) {
        for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    }
    template <class Test>
    std::uint64_t bit(Test t) const {
        return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(t(v[0])))} |
               std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(t(v[1])))} << 16 |
               std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(t(v[2])))} << 32 |
               std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(t(v[3])))} << 48;
    }
    // Whether the test holds for any byte.
    template <class Test>
    bool qualcuno(Test t) const {
        return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(t(v[0]), t(v[1])),
                                              _mm_or_si128(t(v[2]), t(v[3])))) != 0;
    }
};

#endif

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

bool Classificatore::escape(const char* p, std::size_t base, std::uint64_t esc, std::size_t& dopoEsc) {
    for (; esc; esc &= esc - 1) {
        const std::size_t i = base + static_cast<std::size_t>(std::countr_zero(esc));
        if (aInizioRiga(p, dopoEsc, i)) return escape_ = true;
        dopoEsc = i + 1;
    }
    return false;
}

void Classificatore::utf8(const char* p, std::size_t base, std::size_t n, std::uint64_t alti) {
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

#ifdef VELMARIN_SSE2
// UTF-8 over a whole block of 64 bytes as bit masks: each lead byte asks for its continuation
// bytes at the next places, and the block is valid when those are exactly its continuation
// bytes. False when it cannot say (a lead whose next byte has a narrower range, E0 ED F0 F4, in
// the block or just before it): the bytes are then looked at one by one.
bool Classificatore::utf8Blocco(const Blocco64& b, std::size_t base, std::uint64_t alti) {
    if (minimo_ != 0x80 || massimo_ != 0xBF) return false;
    const std::uint64_t prima = (std::uint64_t{1} << seguenti_) - 1;  // asked by the block before
    // Most text beyond ASCII is two-byte sequences (C2 to DF, then one continuation byte): with
    // nothing from E0 up, nor C0 C1, bit 6 alone tells leads from continuation bytes.
    const bool soloDue = !b.qualcuno([](__m128i x) {
        return _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(x, byte(0xE0)), x),
                            _mm_cmpeq_epi8(_mm_and_si128(x, byte(0xFE)), byte(0xC0)));
    });
    std::uint64_t lead, lead3 = 0, lead4 = 0, errati = 0;
    if (soloDue) {
        lead = alti & b.bit([](__m128i x) { return _mm_add_epi8(x, x); });
    } else {
        if (b.qualcuno([](__m128i x) {
                return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, byte(0xE0)), _mm_cmpeq_epi8(x, byte(0xED))),
                                    _mm_or_si128(_mm_cmpeq_epi8(x, byte(0xF0)), _mm_cmpeq_epi8(x, byte(0xF4))));
            }))
            return false;
        // Bytes as signed: 0x80 is -128, 0xC0 is -64, 0xFF is -1; ASCII's are masked off.
        lead = alti & b.bit([](__m128i x) { return _mm_cmpgt_epi8(x, byte(-65)); });
        lead3 = alti & b.bit([](__m128i x) { return _mm_cmpgt_epi8(x, byte(-33)); });
        const std::uint64_t oltreF4 = alti & b.bit([](__m128i x) { return _mm_cmpgt_epi8(x, byte(-12)); });
        lead4 = (alti & b.bit([](__m128i x) { return _mm_cmpgt_epi8(x, byte(-17)); })) & ~oltreF4;
        errati = (lead & b.bit([](__m128i x) { return _mm_cmplt_epi8(x, byte(-62)); })) | oltreF4;
    }
    if (errati || (alti & ~lead) != (prima | lead << 1 | lead3 << 2 | lead4 << 3)) {
        nonUtf8();
        return true;
    }
    // What the block's last leads still ask of the next one: contiguous places from its first.
    seguenti_ = std::bit_width(lead >> 63 | lead3 >> 62 | lead4 >> 61);
    prossimo_ = base + 64;
    return true;
}
#endif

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
    std::size_t i = 0;
#ifdef VELMARIN_SSE2
    // Most blocks of a text file hold neither ESC nor a byte above 127: two tests for 128 bytes,
    // and on.
    const auto pulito = [p](std::size_t da) {
        __m128i o = _mm_setzero_si128(), e = _mm_setzero_si128();
        for (int k = 0; k < 8; ++k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + da + 16 * k));
            o = _mm_or_si128(o, x);
            e = _mm_or_si128(e, esc(x));
        }
        return _mm_movemask_epi8(_mm_or_si128(o, e)) == 0;
    };
    // Text beyond ASCII has some such byte in nearly every block: there the test of 128 bytes
    // is only tried again after a clean block.
    bool provaPulito = true;
    for (; i + 64 <= n; i += 64) {
        if (provaPulito && i + 128 <= n && pulito(i)) {
            if (validare_ && seguenti_ > 0) nonUtf8();
            i += 64;
            continue;
        }
        const Blocco64 b(p + i);
        const bool conEsc = b.qualcuno(esc);
        provaPulito = !conEsc && !b.qualcuno(comeE);
        if (provaPulito) {
            if (validare_ && seguenti_ > 0) nonUtf8();
            continue;
        }
        if (conEsc && escape(p, i, b.bit(esc), dopoEsc)) return false;
        const std::uint64_t alti = b.bit(comeE);
        if (alti) ascii_ = false;
        if (validare_ && !utf8Blocco(b, i, alti)) utf8(p, i, 64, alti);
    }
#endif
    // The rest one byte at a time (all of it without SSE2).
    for (; i < n; i += 64) {
        const std::size_t fine = std::min(n, i + 64);
        std::uint64_t alti = 0, conEsc = 0;
        for (std::size_t k = i; k < fine; ++k) {
            const auto c = static_cast<unsigned char>(p[k]);
            alti |= std::uint64_t{c >= 0x80} << (k - i);
            conEsc |= std::uint64_t{c == ESC} << (k - i);
        }
        if (conEsc && escape(p, i, conEsc, dopoEsc)) return false;
        if (alti) ascii_ = false;
        if (validare_) utf8(p, i, fine - i, alti);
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
    uscita.resize(prima + decodifica(pezzo, uscita.data() + prima));
}

std::size_t DecodificatoreTesto::decodifica(std::string_view pezzo, char32_t* uscita) {
    char32_t* o = uscita;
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
    return static_cast<std::size_t>(o - uscita);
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

namespace {

// The whole, valid sequences from p[i] on, into code points: ASCII 16 bytes at a time, then each
// sequence read at once. Where one is cut by the piece's end, or is no UTF-8, it stops there and
// gives that place. `o` has room for one code point a byte.
std::size_t utf8Interi(const unsigned char* p, std::size_t i, std::size_t n, char32_t*& uscita) {
    char32_t* o = uscita;  // kept in a register: the stores through it cannot move it
    while (i < n) {
#ifdef VELMARIN_SSE2
        if (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const auto alti = static_cast<unsigned>(_mm_movemask_epi8(v));
            const auto ascii = static_cast<std::size_t>(alti ? std::countr_zero(alti) : 16);
            if (ascii >= 8) {
                // All 16 widened, and those before the first byte that is not ASCII kept.
                const __m128i zero = _mm_setzero_si128();
                const __m128i basso = _mm_unpacklo_epi8(v, zero), alto = _mm_unpackhi_epi8(v, zero);
                auto* d = reinterpret_cast<__m128i*>(o);
                _mm_storeu_si128(d, _mm_unpacklo_epi16(basso, zero));
                _mm_storeu_si128(d + 1, _mm_unpackhi_epi16(basso, zero));
                _mm_storeu_si128(d + 2, _mm_unpacklo_epi16(alto, zero));
                _mm_storeu_si128(d + 3, _mm_unpackhi_epi16(alto, zero));
                o += ascii;
                i += ascii;
                if (ascii == 16) continue;
            } else {
                for (const std::size_t fine = i + ascii; i < fine;) *o++ = p[i++];
            }
        }
#endif
        const char32_t c = p[i];
        if (c < 0x80) {
            *o++ = c;
            ++i;
            continue;
        }
        const auto seguito = [&](std::size_t k, unsigned minimo = 0x80, unsigned massimo = 0xBF) {
            return i + k < n && p[i + k] >= minimo && p[i + k] <= massimo;
        };
        if (c >= 0xC2 && c <= 0xDF) {
            if (!seguito(1)) break;
            *o++ = (c & 0x1F) << 6 | (p[i + 1] & 0x3F);
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (!seguito(1, c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF) || !seguito(2)) break;
            *o++ = (c & 0x0F) << 12 | char32_t{p[i + 1] & 0x3Fu} << 6 | (p[i + 2] & 0x3F);
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (!seguito(1, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF) || !seguito(2) || !seguito(3))
                break;
            *o++ = (c & 0x07) << 18 | char32_t{p[i + 1] & 0x3Fu} << 12 | char32_t{p[i + 2] & 0x3Fu} << 6 |
                   (p[i + 3] & 0x3F);
            i += 4;
        } else {
            break;
        }
    }
    uscita = o;
    return i;
}

}  // namespace

void DecodificatoreTesto::utf8(const unsigned char* p, std::size_t n, char32_t*& o) {
    std::size_t i = 0;
    while (i < n) {
        // Past the mark and between sequences, most text goes whole at once; the state below
        // takes what is left, a byte at a time.
        if (seguenti_ == 0 && !primo_ && (i = utf8Interi(p, i, n, o)) == n) break;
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
