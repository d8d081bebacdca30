#include "CommonDialog.h"

#include <cstddef>

#include "TestoPiattaforma.h"

namespace velmarin {

namespace {

// Characters of a UTF-8 text: every byte that does not continue a sequence starts one.
std::size_t contaCaratteri(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::string RiempiBuffer(std::string_view testo) {
    std::string s(testo);
    const std::size_t n = contaCaratteri(s);
    if (n < kCaratteriBuffer) s.append(kCaratteriBuffer - n, '\0');
    return s;
}

std::string ConvertiFiltro(std::string_view filtro) {
    std::string convertito(filtro);
    for (char& c : convertito)
        if (c == '|' || c == ':') c = '\0';
    convertito.append(2, '\0');
    return convertito;
}

std::uint32_t CalcolaFlags(std::int32_t flags, bool mustExist, bool multi, bool readOnly,
                           bool hideReadOnly) {
    // A hook or a template would need a procedure or a resource the request never supplies.
    std::uint32_t f = static_cast<std::uint32_t>(flags) & ~(kOfnEnableHook | kOfnEnableTemplate);
    if (mustExist) f |= kOfnFileMustExist;
    if (multi) f |= kOfnAllowMultiSelect;
    if (readOnly) f |= kOfnReadOnly;
    if (hideReadOnly) f |= kOfnHideReadOnly;
    return f;
}

std::string CoppiaFiltro(std::string_view filtroConvertito, std::int32_t n) {
    if (filtroConvertito.empty() || n < 1) return {};
    std::size_t inizio = 0;
    for (std::int32_t passo = 1;; ++passo) {
        if (inizio >= filtroConvertito.size()) return {};
        std::size_t primo = filtroConvertito.find('\0', inizio);
        // An empty description ends the list, as the chooser reads it: the number names no
        // filter (past the last pair, or an empty filter text, which holds none).
        if (primo == std::string_view::npos || primo == inizio) return {};
        std::size_t secondo = filtroConvertito.find('\0', primo + 1);
        if (secondo == std::string_view::npos) return {};
        if (passo == n) return std::string(filtroConvertito.substr(inizio, secondo - inizio));
        inizio = secondo + 1;
    }
}

cCommonDialog::cCommonDialog(SelettoreFile& selettore) : selettore_(selettore) {}

bool cCommonDialog::VBGetOpenFileName(ParametriApertura& p) {
    auto fallita = [&p] {
        p.Filename.clear();
        p.FileTitle.clear();
        p.flags = 0;
        p.FilterIndex = -1;
        p.Filter.clear();
        return false;
    };

    // The buffers hold exactly 260 characters: a longer name would not fit, and cutting it
    // would propose a different file than the one asked for.
    if (contaCaratteri(p.Filename) > kCaratteriBuffer ||
        contaCaratteri(p.FileTitle) > kCaratteriBuffer)
        return fallita();

    const std::string filtro = ConvertiFiltro(p.Filter);

    RecordApertura r;
    r.Flags = CalcolaFlags(p.flags, p.FileMustExist, p.MultiSelect, p.ReadOnly, p.HideReadOnly);
    r.hwndOwner = p.Owner == -1 ? 0 : p.Owner;
    r.lpstrFilter = filtro;
    r.nFilterIndex = p.FilterIndex;
    r.lpstrFile = RiempiBuffer(p.Filename);
    r.lpstrFileTitle = RiempiBuffer(p.FileTitle);
    r.lpstrInitialDir = p.InitDir;
    r.lpstrTitle = p.DlgTitle;
    r.lpstrDefExt = p.DefaultExt;

    if (selettore_.GetOpenFileName(r) != 1) return fallita();

    p.Filename = finoAlPrimoNul(r.lpstrFile);
    p.FileTitle = finoAlPrimoNul(r.lpstrFileTitle);
    p.flags = static_cast<std::int32_t>(r.Flags);
    p.FilterIndex = r.nFilterIndex;
    p.Filter = CoppiaFiltro(filtro, p.FilterIndex);
    if (r.Flags & kOfnReadOnly) p.ReadOnly = true;
    return true;
}

}  // namespace velmarin
