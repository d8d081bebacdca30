// cCommonDialog: the platform's open-file request behind one call, VBGetOpenFileName.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmarin {

// The OPENFILENAME flag bits the request sets or reads (named apart from commdlg.h's macros).
inline constexpr std::uint32_t kOfnReadOnly = 0x1;
inline constexpr std::uint32_t kOfnHideReadOnly = 0x4;
inline constexpr std::uint32_t kOfnEnableHook = 0x20;
inline constexpr std::uint32_t kOfnEnableTemplate = 0x40;
inline constexpr std::uint32_t kOfnAllowMultiSelect = 0x200;
inline constexpr std::uint32_t kOfnFileMustExist = 0x1000;

// The length, in characters, of the file-name and file-title buffers.
inline constexpr std::size_t kCaratteriBuffer = 260;

// The OPENFILENAME members that the request sets and reads back; all others stay zero.
// Texts are UTF-8 here; the Windows chooser converts them to the system code page.
struct RecordApertura {
    std::intptr_t hwndOwner = 0;
    std::string lpstrFilter;        // descriptions and patterns separated by NUL, ended by two NULs
    std::int32_t nFilterIndex = 0;
    std::string lpstrFile;          // exactly 260 characters, NUL-padded
    std::string lpstrFileTitle;     // exactly 260 characters, NUL-padded
    std::string lpstrInitialDir;
    std::string lpstrTitle;
    std::string lpstrDefExt;
    std::uint32_t Flags = 0;
};

// The platform's modal open-file chooser (GetOpenFileNameA, or a native chooser elsewhere).
class SelettoreFile {
public:
    virtual ~SelettoreFile() = default;
    // 1 when a file was chosen (the record then holds the results), anything else when not.
    virtual int GetOpenFileName(RecordApertura& record) = 0;
};

// The thirteen parameters, in order, with the values they take when omitted.
struct ParametriApertura {
    std::string Filename;
    std::string FileTitle;
    bool FileMustExist = true;
    bool MultiSelect = false;
    bool ReadOnly = false;
    bool HideReadOnly = false;
    std::string Filter = "All (*.*)| *.*";
    std::int32_t FilterIndex = 1;
    std::string InitDir;
    std::string DlgTitle;
    std::string DefaultExt;
    std::intptr_t Owner = -1;
    std::int32_t flags = 0;
};

// Pure pieces of the request.
std::string ConvertiFiltro(std::string_view filtro);              // "|" and ":" -> NUL, + 2 NULs
std::uint32_t CalcolaFlags(std::int32_t flags, bool mustExist, bool multi, bool readOnly,
                           bool hideReadOnly);
std::string CoppiaFiltro(std::string_view filtroConvertito, std::int32_t n);  // "" when none
// A UTF-8 text followed by NULs up to 260 characters (a longer one is returned as it is).
std::string RiempiBuffer(std::string_view testo);

class cCommonDialog {
public:
    explicit cCommonDialog(SelettoreFile& selettore);
    // True when the user chose a file; the parameters are written back as the request says.
    bool VBGetOpenFileName(ParametriApertura& p);

private:
    SelettoreFile& selettore_;
};

}  // namespace velmarin
