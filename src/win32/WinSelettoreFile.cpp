#include "WinSelettoreFile.h"

#include "TestoPiattaforma.h"

namespace velmarin {

namespace {

// A buffer of 260 characters for the chooser to write into, plus a NUL that is never handed
// over, so that even a full 260-character name stays terminated.
std::string bufferNome(const std::string& utf8Riempito) {
    std::string b = Utf8InCodePage(finoAlPrimoNul(utf8Riempito));
    b.resize(kCaratteriBuffer, '\0');
    b.push_back('\0');
    return b;
}

LPCSTR oNullo(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace

OPENFILENAMEA RiempiOPENFILENAME(const RecordApertura& record, BufferApertura& buffer) {
    buffer.filtro = Utf8InCodePage(record.lpstrFilter);
    buffer.file = bufferNome(record.lpstrFile);
    buffer.titoloFile = bufferNome(record.lpstrFileTitle);
    buffer.cartella = Utf8InCodePage(record.lpstrInitialDir);
    buffer.titolo = Utf8InCodePage(record.lpstrTitle);
    buffer.estensione = Utf8InCodePage(record.lpstrDefExt);

    OPENFILENAMEA o{};
    // The platform's own size: the 76 bytes of the 32-bit record make a 64-bit call fail always.
    o.lStructSize = sizeof(OPENFILENAMEA);
    o.hwndOwner = reinterpret_cast<HWND>(record.hwndOwner);
    o.lpstrFilter = buffer.filtro.c_str();
    o.nFilterIndex = static_cast<DWORD>(record.nFilterIndex);
    o.lpstrFile = buffer.file.data();
    o.nMaxFile = static_cast<DWORD>(kCaratteriBuffer);
    o.lpstrFileTitle = buffer.titoloFile.data();
    o.nMaxFileTitle = static_cast<DWORD>(kCaratteriBuffer);
    // Empty texts leave the folder, the title and the extension to the chooser's defaults.
    o.lpstrInitialDir = oNullo(buffer.cartella);
    o.lpstrTitle = oNullo(buffer.titolo);
    o.lpstrDefExt = oNullo(buffer.estensione);
    o.Flags = record.Flags;
    return o;
}

int WinSelettoreFile::GetOpenFileName(RecordApertura& record) {
    BufferApertura buffer;
    OPENFILENAMEA o = RiempiOPENFILENAME(record, buffer);
    if (!::GetOpenFileNameA(&o)) return 0;
    record.lpstrFile = RiempiBuffer(CodePageInUtf8(finoAlPrimoNul(buffer.file)));
    record.lpstrFileTitle = RiempiBuffer(CodePageInUtf8(finoAlPrimoNul(buffer.titoloFile)));
    record.Flags = o.Flags;
    record.nFilterIndex = static_cast<std::int32_t>(o.nFilterIndex);
    return 1;
}

}  // namespace velmarin
