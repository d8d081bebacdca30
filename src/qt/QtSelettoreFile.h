// The open-file chooser off Windows: Qt's own QFileDialog, modal to the owner in the record.
#pragma once

#include <string>
#include <vector>

#include "CommonDialog.h"

namespace velmarin {

// One Qt name filter per pair of the record's filter list, in order.
// The pattern "*.*" becomes "*" (every name, with a dot or not); the description stays as the
// visible name, the patterns go in a last "(...)" that QFileDialog reads and hides.
std::vector<std::string> FiltriQt(const std::string& lpstrFilter);

class QtSelettoreFile : public SelettoreFile {
public:
    // hwndOwner is the owner's QWidget* as an integer, or 0 for none.
    int GetOpenFileName(RecordApertura& record) override;
};

}  // namespace velmarin
