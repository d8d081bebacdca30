// The file functions of liblouis's Windows build: UTF-8 names, converted at the text edge.
#include "FileUtf8.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string>

#include "TestoPiattaforma.h"

struct VelmarinCartellaUtf8 {
    HANDLE ricerca = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW dati{};
    bool primo = true;
    struct dirent voce{};
};

namespace {

// A name that is not valid UTF-8 names no file: the conversion would only guess.
bool nomeLargo(const char* nome, std::wstring& largo) {
    if (!nome) return false;
    largo = velmarin::Utf8InUtf16(nome);
    return velmarin::Utf16InUtf8(largo) == nome;
}

}  // namespace

extern "C" FILE* velmarin_louis_fopen(const char* nome, const char* modo) {
    std::wstring largo;
    if (!nomeLargo(nome, largo) || !modo) return nullptr;
    return _wfopen(largo.c_str(), velmarin::Utf8InUtf16(modo).c_str());
}

// liblouis asks only whether a name is a folder or a file.
extern "C" int velmarin_louis_stat(const char* nome, struct stat* info) {
    std::wstring largo;
    WIN32_FILE_ATTRIBUTE_DATA attributi;
    if (!nomeLargo(nome, largo) ||
        !GetFileAttributesExW(largo.c_str(), GetFileExInfoStandard, &attributi))
        return -1;
    std::memset(info, 0, sizeof *info);
    const bool cartella = attributi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    info->st_mode = cartella ? S_IFDIR : S_IFREG;
    info->st_size = static_cast<decltype(info->st_size)>(attributi.nFileSizeLow);
    return 0;
}

extern "C" VelmarinCartellaUtf8* velmarin_louis_opendir(const char* nome) {
    std::wstring largo;
    if (!nomeLargo(nome, largo)) return nullptr;
    if (!largo.empty() && largo.back() != L'\\' && largo.back() != L'/') largo += L'\\';
    largo += L'*';
    auto* c = new (std::nothrow) VelmarinCartellaUtf8;
    if (!c) return nullptr;
    c->ricerca = FindFirstFileW(largo.c_str(), &c->dati);
    if (c->ricerca == INVALID_HANDLE_VALUE) {
        delete c;
        return nullptr;
    }
    return c;
}

extern "C" struct dirent* velmarin_louis_readdir(VelmarinCartellaUtf8* c) {
    for (;;) {
        if (!c->primo && !FindNextFileW(c->ricerca, &c->dati)) return nullptr;
        c->primo = false;
        const std::string nome = velmarin::Utf16InUtf8(c->dati.cFileName);
        // A name longer than the entry holds is left out, never cut.
        if (nome.size() >= sizeof c->voce.d_name) continue;
        std::memcpy(c->voce.d_name, nome.c_str(), nome.size() + 1);
        c->voce.d_namlen = static_cast<unsigned short>(nome.size());
        return &c->voce;
    }
}

extern "C" int velmarin_louis_closedir(VelmarinCartellaUtf8* c) {
    if (!c) return -1;
    FindClose(c->ricerca);
    delete c;
    return 0;
}
