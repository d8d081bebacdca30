// Texts at the platform's edge, and every conversion of them. Inside, the program's texts are
// UTF-8; the file system takes paths in its own form; the system's code page (the ANSI code page
// on Windows, the locale's encoding elsewhere) is what single-byte files and the ANSI calls
// speak; the Windows API speaks UTF-16.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmarin {

// The platform's directory separator: what a "backslash" of the window's paths is here.
#ifdef _WIN32
inline constexpr char kSeparatore = '\\';
// Every character that ends a folder's name in a path (Windows takes both).
inline constexpr const char* kSeparatori = "\\/";
#else
inline constexpr char kSeparatore = '/';
inline constexpr const char* kSeparatori = "/";
#endif

// A UTF-8 path as the file system wants it (wide names on Windows).
inline std::filesystem::path percorsoFile(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string testoDelPercorso(const std::filesystem::path& p) {
    const std::u8string u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

// A path made whole against the current directory, in its plain form with the platform's
// separators; as it was when the current directory cannot be known.
std::string PercorsoAssoluto(const std::string& percorso);

// The text up to, not including, its first NUL (all of it when it holds none): what a C buffer
// of the platform holds.
inline std::string finoAlPrimoNul(std::string_view s) { return std::string(s.substr(0, s.find('\0'))); }

// UTF-8 -> the system code page, NULs inside kept. This is the one way a conversion fails: a
// character that has no form in the code page, and a byte that is not UTF-8, become "?", never a
// look-alike letter that could name another file or printer, and `esatto` (when given) turns
// false. Where the code page is UTF-8 itself (or ASCII's C locale) the text passes unchanged.
std::string Utf8InCodePage(std::string_view utf8, bool* esatto = nullptr);
// The system code page -> UTF-8. A byte sequence with no meaning in the code page becomes U+FFFD.
std::string CodePageInUtf8(std::string_view byte);
// Bytes that begin with a byte order mark (UTF-8, UTF-16 LE or BE, as Notepad writes), as UTF-8
// without it; nullopt for bytes with no mark. A sequence that is not UTF-8 after a UTF-8 mark, a
// lone surrogate and a last odd byte become U+FFFD.
std::optional<std::string> TestoConMarcaInUtf8(std::string_view byte);

#ifdef _WIN32
// UTF-8 <-> UTF-16 for the Windows API; NULs inside kept. Invalid UTF-8, and a lone surrogate,
// become U+FFFD.
std::wstring Utf8InUtf16(std::string_view utf8);
std::string Utf16InUtf8(std::wstring_view utf16);
#endif

}  // namespace velmarin
