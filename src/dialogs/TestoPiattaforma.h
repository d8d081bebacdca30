// Texts at the platform's edge. Inside, the program's texts are UTF-8; the file system takes paths
// in its own form, and on Windows the system speaks UTF-16 or the ANSI code page.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "Win32.h"
#endif

namespace velmarin {

// A UTF-8 path as the file system wants it (wide names on Windows).
inline std::filesystem::path percorsoFile(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string testoDelPercorso(const std::filesystem::path& p) {
    const std::u8string u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

#ifdef _WIN32

// MultiByteToWideChar over the whole text (NULs inside kept); empty when the conversion fails.
inline std::wstring inUtf16(std::string_view testo, UINT codePage = CP_UTF8, DWORD flag = 0) {
    if (testo.empty()) return {};
    const int n = MultiByteToWideChar(codePage, flag, testo.data(), static_cast<int>(testo.size()),
                                      nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, flag, testo.data(), static_cast<int>(testo.size()), w.data(), n);
    return w;
}

// WideCharToMultiByte over the whole text; empty when it fails. `sostituito`, when given, tells
// whether some character had no form in the code page and became its default character.
inline std::string daUtf16(std::wstring_view testo, UINT codePage = CP_UTF8, DWORD flag = 0,
                           bool* sostituito = nullptr) {
    if (sostituito) *sostituito = false;
    if (testo.empty()) return {};
    // UTF-8 takes no default character: asking whether one was used fails the call.
    BOOL usato = FALSE;
    BOOL* pUsato = codePage == CP_UTF8 || codePage == CP_UTF7 ? nullptr : &usato;
    const int n = WideCharToMultiByte(codePage, flag, testo.data(), static_cast<int>(testo.size()),
                                      nullptr, 0, nullptr, pUsato);
    if (n <= 0) return {};
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, flag, testo.data(), static_cast<int>(testo.size()), s.data(), n,
                        nullptr, pUsato);
    if (sostituito) *sostituito = usato != FALSE;
    return s;
}

#endif

}  // namespace velmarin
