// The box of long work as a Qt dialog, modal to the whole application while it is open.
#pragma once

#include <QElapsedTimer>
#include <memory>

#include "Avanzamento.h"

class QWidget;

namespace velmarin {

class BoxAvanzamento;

class QtAvanzamento : public Avanzamento {
public:
    // The box stands over `finestra` (may be null).
    explicit QtAvanzamento(QWidget* finestra);
    ~QtAvanzamento() override;

    void apri(const std::string& titolo, const std::string& testo, int percento) override;
    void aggiorna(const std::string& testo, int percento) override;
    bool annullato() override;
    void chiudi() override;

private:
    QWidget* finestra_;
    std::unique_ptr<BoxAvanzamento> box_;
    QElapsedTimer ultimiEventi_;
};

}  // namespace velmarin
