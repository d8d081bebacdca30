// What screen readers are told about the Qt window beyond Qt's own accessibility interfaces: the
// main window as the application's window, text boxes whose whole value is spoken, and the
// printer box's access key.
#pragma once

#include <QComboBox>

namespace velmarin {

// The printer box: an editable combo box whose access key screen readers are told of (Qt's own
// combo box interface gives "Down" for any). Its key is that of the label it is the buddy of.
class ComboStampantiQt : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

// Installs the accessibility factory once per process; call it before any of the window's
// widgets is made (Qt keeps the first interface it hands out for a widget).
void installaAccessibilitaQt();

}  // namespace velmarin
