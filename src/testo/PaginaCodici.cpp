#include "PaginaCodici.h"

#include <algorithm>
#include <array>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace velmarin {

namespace {

using Caratteri = std::array<char32_t, 256>;

// Windows-1252 beyond ASCII: 0x80-0x9F here, 0xA0-0xFF as Latin-1. Kept in the program, so
// that the default page never depends on what the system's converter holds.
constexpr char32_t k1252Da80[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

Caratteri tabella1252() {
    Caratteri t{};
    for (unsigned b = 0; b < 256; ++b) t[b] = b < 0x80 || b >= 0xA0 ? b : k1252Da80[b - 0x80];
    return t;
}

#ifdef _WIN32

bool leggiTabella(unsigned numero, Caratteri& t) {
    CPINFO info{};
    if (!IsValidCodePage(numero) || !GetCPInfo(numero, &info) || info.MaxCharSize != 1) return false;
    for (unsigned b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        wchar_t w[4];
        const int n = MultiByteToWideChar(numero, MB_ERR_INVALID_CHARS, &c, 1, w, 4);
        t[b] = n == 1 ? static_cast<char32_t>(w[0]) : PaginaCodici::kNessunCarattere;
    }
    return true;
}

#else

// iconv's name for a Windows code page identifier.
std::string nomeIconv(unsigned numero) {
    if (numero >= 28591 && numero <= 28599) return "ISO-8859-" + std::to_string(numero - 28590);
    if (numero == 28603) return "ISO-8859-13";
    if (numero == 28605) return "ISO-8859-15";
    return "CP" + std::to_string(numero);
}

bool leggiTabella(unsigned numero, Caratteri& t) {
    iconv_t cd = iconv_open("UTF-32LE", nomeIconv(numero).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    bool unByte = true;
    for (unsigned b = 0; b < 256 && unByte; ++b) {
        char c = static_cast<char>(b);
        unsigned char u[16];
        char* in = &c;
        char* out = reinterpret_cast<char*>(u);
        std::size_t restaIn = 1, restaOut = sizeof u;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t r = iconv(cd, &in, &restaIn, &out, &restaOut);
        const std::size_t fatti = sizeof u - restaOut;
        t[b] = PaginaCodici::kNessunCarattere;
        if (r == static_cast<std::size_t>(-1)) {
            // A byte that starts a longer sequence: the page has more than one byte a character.
            if (errno == EINVAL) unByte = false;
        } else if (fatti == 4) {
            t[b] = static_cast<char32_t>(u[0] | u[1] << 8 | u[2] << 16 | static_cast<char32_t>(u[3]) << 24);
        } else if (fatti > 4) {
            unByte = false;
        }
    }
    iconv_close(cd);
    return unByte;
}

#endif

}  // namespace

struct PaginaCodici::Tabelle {
    Caratteri caratteri{};
    std::array<std::int16_t, 256> bassi{};                // the codes of U+0000 to U+00FF
    std::vector<std::pair<char32_t, unsigned char>> alti;  // the others, sorted
    bool latinoUno = true;  // U+00A0 to U+00FF have the codes A0 to FF, as in Windows-1252

    explicit Tabelle(const Caratteri& t) : caratteri(t) {
        bassi.fill(-1);
        for (unsigned b = 256; b-- > 0;) {
            const char32_t c = caratteri[b];
            // A control code beyond ASCII shows nothing, on any page.
            if (c >= 0x80 && c <= 0x9F) caratteri[b] = kNessunCarattere;
        }
        // Where two codes have one character, the lower code is its code.
        for (unsigned b = 256; b-- > 0;) {
            const char32_t c = caratteri[b];
            if (c == kNessunCarattere) continue;
            if (c < 256)
                bassi[c] = static_cast<std::int16_t>(b);
            else
                alti.emplace_back(c, static_cast<unsigned char>(b));
        }
        for (unsigned c = 0xA0; c < 0x100; ++c) latinoUno = latinoUno && bassi[c] == static_cast<int>(c);
        std::stable_sort(alti.begin(), alti.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        alti.erase(std::unique(alti.begin(), alti.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   alti.end());
    }
};

void CaratteriSenzaCodice::aggiungi(char32_t c) {
    ++quanti;
    if (std::find(primi.begin(), primi.end(), c) != primi.end()) return;
    if (primi.size() < kPrimi)
        primi.push_back(c);
    else
        altri = true;
}

std::string PuntoDiCodice(char32_t c) {
    static const char* const cifre = "0123456789ABCDEF";
    std::string s = "U+";
    int n = 4;
    while (n < 8 && (c >> (4 * n)) != 0) ++n;
    for (int i = n - 1; i >= 0; --i) s += cifre[(c >> (4 * i)) & 0xF];
    return s;
}

bool CarattereInvisibile(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
           (c >= 0x2060 && c <= 0x206F) || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB);
}

std::u32string Utf8InCaratteri(std::string_view s) {
    std::u32string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int n = b < 0x80 ? 0 : b >= 0xF8 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
        if (n < 0 || i + static_cast<std::size_t>(n) >= s.size()) {
            r += U'\uFFFD';
            ++i;
            continue;
        }
        char32_t c = n == 0 ? b : n == 1 ? (b & 0x1Fu) : n == 2 ? (b & 0x0Fu) : (b & 0x07u);
        for (int k = 1; k <= n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3Fu);
        r += c;
        i += static_cast<std::size_t>(n) + 1;
    }
    return r;
}

std::string CarattereInUtf8(char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

PaginaCodici::PaginaCodici(unsigned numero, std::shared_ptr<const Tabelle> tabelle)
    : numero_(numero), tabelle_(std::move(tabelle)) {}

std::optional<PaginaCodici> PaginaCodici::DaNumero(unsigned numero) {
    // 0 to 3 and 42 are Windows' names for other pages (the ANSI, the OEM...), not pages.
    if (numero <= 3 || numero == 42 || numero > 65535) return std::nullopt;
    Caratteri t{};
#ifdef _WIN32
    if (!leggiTabella(numero, t)) return std::nullopt;
#else
    if (numero == kPredefinita)
        t = tabella1252();
    else if (!leggiTabella(numero, t))
        return std::nullopt;
#endif
    // The line ends, the form feed, ESC and the table's letters are the same codes everywhere.
    for (unsigned b = 0; b < 0x80; ++b)
        if (t[b] != b) return std::nullopt;
    return PaginaCodici(numero, std::make_shared<const Tabelle>(t));
}

std::optional<PaginaCodici> PaginaCodici::DaNome(std::string_view nome) {
    const auto inizio = nome.find_first_not_of(' ');
    if (inizio == std::string_view::npos) return std::nullopt;
    nome = nome.substr(inizio, nome.find_last_not_of(' ') - inizio + 1);
    std::string s(nome);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::string_view resto(s);
    for (std::string_view prefisso : {"windows", "cp", "ibm"})
        if (resto.substr(0, prefisso.size()) == prefisso) {
            resto.remove_prefix(prefisso.size());
            if (!resto.empty() && (resto[0] == '-' || resto[0] == ' ')) resto.remove_prefix(1);
            break;
        }
    if (resto.empty() || resto.size() > 5) return std::nullopt;
    unsigned numero = 0;
    for (char c : resto) {
        if (c < '0' || c > '9') return std::nullopt;
        numero = numero * 10 + static_cast<unsigned>(c - '0');
    }
    return DaNumero(numero);
}

PaginaCodici PaginaCodici::Predefinita() {
#ifdef _WIN32
    if (auto ansi = DaNumero(GetACP())) return *std::move(ansi);
    if (auto p = DaNumero(kPredefinita)) return *std::move(p);
#endif
    return PaginaCodici(kPredefinita, std::make_shared<const Tabelle>(tabella1252()));
}

char32_t PaginaCodici::carattere(unsigned char b) const { return tabelle_->caratteri[b]; }

int PaginaCodici::codice(char32_t c) const {
    if (c < 256) return tabelle_->bassi[c];
    const auto& alti = tabelle_->alti;
    const auto it = std::lower_bound(alti.begin(), alti.end(), c,
                                     [](const auto& voce, char32_t x) { return voce.first < x; });
    return it != alti.end() && it->first == c ? it->second : -1;
}

void PaginaCodici::codifica(std::u32string_view testo, std::string& uscita,
                            CaratteriSenzaCodice& senza) const {
    const std::size_t inizio = uscita.size();
    uscita.resize(inizio + testo.size());
    codifica(testo, uscita.data() + inizio, senza);
}

void PaginaCodici::codifica(std::u32string_view testo, char* o, CaratteriSenzaCodice& senza) const {
    const char32_t* c = testo.data();
    const char32_t* const fine = c + testo.size();
    const auto& bassi = tabelle_->bassi;
    while (c != fine) {
#ifdef __SSE2__
        // 16 characters at a time that are their own codes: ASCII in every page, and Latin-1's
        // letters in a page that keeps them where Latin-1 has them.
        if (fine - c >= 16) {
            __m128i v[4];
            for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 4 * k));
            const __m128i tutti = _mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]));
            const __m128i zero = _mm_setzero_si128();
            bool stessi = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(tutti, 7), zero)) == 0xFFFF;
            if (!stessi && tabelle_->latinoUno &&
                _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(tutti, 8), zero)) == 0xFFFF) {
                // None from 0x80 to 0x9F, the controls this page does not keep.
                const __m128i e0 = _mm_set1_epi32(0xE0), c80 = _mm_set1_epi32(0x80);
                __m128i controlli = zero;
                for (const __m128i& x : v)
                    controlli = _mm_or_si128(controlli, _mm_cmpeq_epi32(_mm_and_si128(x, e0), c80));
                stessi = _mm_movemask_epi8(controlli) == 0;
            }
            if (stessi) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                                 _mm_packus_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3])));
                c += 16;
                o += 16;
                continue;
            }
        }
#endif
        for (const char32_t* const tappa = fine - c > 16 ? c + 16 : fine; c != tappa; ++c) {
            int b = *c < 256 ? bassi[*c] : codice(*c);
            if (b < 0) {
                senza.aggiungi(*c);
                b = '?';
            }
            *o++ = static_cast<char>(b);
        }
    }
}

std::string PaginaCodici::inUtf8(std::string_view codici) const {
    std::string s;
    s.reserve(codici.size() * 2);
    for (const char b : codici) s += CarattereInUtf8(carattere(static_cast<unsigned char>(b)));
    return s;
}

namespace {

bool copiaComeCodici([[maybe_unused]] const PaginaCodici& pagina) {
#ifdef _WIN32
    return pagina.numero() == GetACP();
#else
    return false;
#endif
}

}  // namespace

std::string InizioCopiaLeggibile(const PaginaCodici& pagina) {
#ifdef _WIN32
    if (!copiaComeCodici(pagina)) return "\xEF\xBB\xBF";
#endif
    (void)pagina;
    return {};
}

std::string CopiaLeggibile(std::string_view codici, const PaginaCodici& pagina) {
    return copiaComeCodici(pagina) ? std::string(codici) : pagina.inUtf8(codici);
}

}  // namespace velmarin
