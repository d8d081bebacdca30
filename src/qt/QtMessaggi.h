// The message box as a modal QMessageBox over the main window.
#pragma once

#include "Messaggi.h"

class QWidget;

namespace velmarin {

class QtMessaggi : public Messaggi {
public:
    // The boxes are modal to `finestra` (may be null: modal to the whole application).
    explicit QtMessaggi(QWidget* finestra);

    bool mostra(const std::string& testo, const std::string& titolo, Pulsanti pulsanti,
                Icona icona) override;

private:
    QWidget* finestra_;
};

}  // namespace velmarin
