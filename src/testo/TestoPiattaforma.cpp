#include "TestoPiattaforma.h"

#include "PaginaCodici.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#endif

namespace velmarin {

namespace {

const char kSostituto = '?';
const char* const kCarattereSostitutivo = "\xEF\xBF\xBD";  // U+FFFD

// Bytes of the well-formed UTF-8 sequence that starts at s[i]; 0 when none starts there.
std::size_t sequenzaUtf8(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n = 0;
    unsigned char minimo = 0x80, massimo = 0xBF;  // the second byte's range
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) minimo = 0xA0;
        if (c == 0xED) massimo = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) minimo = 0x90;
        if (c == 0xF4) massimo = 0x8F;
    } else
        return 0;
    if (i + n > s.size() || b(i + 1) < minimo || b(i + 1) > massimo) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    return n;
}

bool utf8Valido(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = sequenzaUtf8(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

#ifdef _WIN32

std::wstring inUtf16(std::string_view testo, UINT codePage) {
    if (testo.empty()) return {};
    const int n = MultiByteToWideChar(codePage, 0, testo.data(), static_cast<int>(testo.size()),
                                      nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, testo.data(), static_cast<int>(testo.size()), w.data(), n);
    return w;
}

// Into UTF-8, or into the ANSI code page with no best-fit look-alikes: what has no form there
// becomes the code page's default character, and `sostituito` says so.
std::string daUtf16(std::wstring_view testo, UINT codePage, bool* sostituito = nullptr) {
    if (sostituito) *sostituito = false;
    if (testo.empty()) return {};
    // UTF-8 takes neither the flag nor the question whether a default character was used.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flag = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usato = FALSE;
    BOOL* pUsato = utf8 ? nullptr : &usato;
    const int n = WideCharToMultiByte(codePage, flag, testo.data(), static_cast<int>(testo.size()),
                                      nullptr, 0, nullptr, pUsato);
    if (n <= 0) {
        if (sostituito) *sostituito = true;
        return {};
    }
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, flag, testo.data(), static_cast<int>(testo.size()), s.data(), n,
                        nullptr, pUsato);
    if (sostituito && usato) *sostituito = true;
    return s;
}

#else

// The locale's encoding, or nothing when no conversion is due: UTF-8 itself, and the C locale,
// whose ASCII is a subset of UTF-8 and would only lose characters.
std::string codificaLocale() {
    std::string codifica = nl_langinfo(CODESET);
    for (char& c : codifica)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (codifica == "UTF-8" || codifica == "UTF8" || codifica == "ANSI_X3.4-1968" ||
        codifica == "ASCII" || codifica == "US-ASCII" || codifica.empty())
        return {};
    return nl_langinfo(CODESET);
}

// iconv over the whole text. What cannot be converted becomes `sostituto` and the conversion
// goes on after it: one character when the text is UTF-8, else one byte.
std::string converti(std::string_view testo, const std::string& da, const std::string& a,
                     std::string_view sostituto, bool daUtf8, bool& esatto) {
    esatto = true;
    if (testo.empty()) return {};
    iconv_t cd = iconv_open(a.c_str(), da.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        esatto = false;
        return std::string(testo);
    }
    std::string risultato;
    char* in = const_cast<char*>(testo.data());
    std::size_t restaIn = testo.size();
    char blocco[1024];
    while (restaIn > 0) {
        char* out = blocco;
        std::size_t restaOut = sizeof blocco;
        const std::size_t r = iconv(cd, &in, &restaIn, &out, &restaOut);
        risultato.append(blocco, static_cast<std::size_t>(out - blocco));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            esatto = false;
            risultato += sostituto;
            const std::size_t qui = testo.size() - restaIn;
            std::size_t salto = daUtf8 ? sequenzaUtf8(testo, qui) : 1;
            if (salto == 0) salto = 1;
            in += salto;
            restaIn -= salto;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (r != static_cast<std::size_t>(-1) && r > 0) {
            esatto = false;  // a conversion that cannot be undone
        }
    }
    char* out = blocco;
    std::size_t restaOut = sizeof blocco;
    iconv(cd, nullptr, nullptr, &out, &restaOut);
    risultato.append(blocco, static_cast<std::size_t>(out - blocco));
    iconv_close(cd);
    return risultato;
}

#endif

}  // namespace

std::string PercorsoAssoluto(const std::string& percorso) {
    std::error_code ec;
    const auto assoluto = std::filesystem::absolute(percorsoFile(percorso), ec);
    return ec ? percorso : testoDelPercorso(assoluto.lexically_normal());
}

#ifdef _WIN32

std::string Utf8InCodePage(std::string_view utf8, bool* esatto) {
    const bool valido = utf8Valido(utf8);
    if (esatto) *esatto = valido;
    if (utf8.empty() || GetACP() == CP_UTF8) return std::string(utf8);
    bool sostituito = false;
    std::string ansi = daUtf16(inUtf16(utf8, CP_UTF8), CP_ACP, &sostituito);
    if (esatto) *esatto = valido && !sostituito;
    return ansi;
}

std::string CodePageInUtf8(std::string_view byte) {
    if (GetACP() == CP_UTF8) return std::string(byte);
    return daUtf16(inUtf16(byte, CP_ACP), CP_UTF8);
}

std::wstring Utf8InUtf16(std::string_view utf8) { return inUtf16(utf8, CP_UTF8); }

std::string Utf16InUtf8(std::wstring_view utf16) { return daUtf16(utf16, CP_UTF8); }

#else

std::string Utf8InCodePage(std::string_view utf8, bool* esatto) {
    const std::string codifica = codificaLocale();
    if (codifica.empty()) {
        if (esatto) *esatto = utf8Valido(utf8);
        return std::string(utf8);
    }
    bool e = true;
    std::string byte = converti(utf8, "UTF-8", codifica, std::string_view(&kSostituto, 1), true, e);
    if (esatto) *esatto = e;
    return byte;
}

std::string CodePageInUtf8(std::string_view byte) {
    const std::string codifica = codificaLocale();
    if (codifica.empty()) return std::string(byte);
    bool esatto = true;
    return converti(byte, codifica, "UTF-8", kCarattereSostitutivo, false, esatto);
}

#endif

std::optional<std::string> TestoConMarcaInUtf8(std::string_view byte) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(byte[i]); };
    if (byte.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
        std::string testo;
        for (std::size_t i = 3; i < byte.size();) {
            const std::size_t n = sequenzaUtf8(byte, i);
            if (n == 0) {
                testo += kCarattereSostitutivo;
                ++i;
            } else {
                testo.append(byte.substr(i, n));
                i += n;
            }
        }
        return testo;
    }
    if (byte.size() < 2 || !((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF)))
        return std::nullopt;
    const bool little = b(0) == 0xFF;
    const auto unita = [&](std::size_t i) -> char32_t {
        return little ? b(i) | b(i + 1) << 8 : b(i) << 8 | b(i + 1);
    };
    std::string testo;
    std::size_t i = 2;
    for (; i + 1 < byte.size(); i += 2) {
        char32_t c = unita(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < byte.size()) {
            const char32_t dopo = unita(i + 2);
            if (dopo >= 0xDC00 && dopo <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (dopo - 0xDC00);
                i += 2;
            }
        }
        testo += CarattereInUtf8(c);  // a lone surrogate becomes U+FFFD there
    }
    if (i < byte.size()) testo += kCarattereSostitutivo;
    return testo;
}

}  // namespace velmarin
