// The open-file chooser on Windows: GetOpenFileNameA, texts in the system code page.
#pragma once

#include <string>
#include <string_view>

#include "Win32.h"

#include "CommonDialog.h"

namespace velmarin {

// The texts the OPENFILENAMEA record points into; they must outlive the call.
struct BufferApertura {
    std::string filtro, file, titoloFile, cartella, titolo, estensione;
};

// The record for GetOpenFileNameA, filled from the request; every other member is zero.
OPENFILENAMEA RiempiOPENFILENAME(const RecordApertura& record, BufferApertura& buffer);

class WinSelettoreFile : public SelettoreFile {
public:
    // hwndOwner is the owner's HWND, or 0 for none.
    int GetOpenFileName(RecordApertura& record) override;
};

}  // namespace velmarin
