// The small modal box of the guided recognition of the embosser's code: one question, the line
// where its answer is typed, OK and Annulla. The question is the answer line's name, and what was
// wrong with the last answer comes before it there, so that a screen reader says both and a
// braille display shows them with the line.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

class QLineEdit;

namespace velmarin {

class QtDomandaCella : public QDialog {
    Q_OBJECT
public:
    QtDomandaCella(QWidget* padre, const std::string& domanda, const std::string& avviso);

    // Shows the box until it is answered: the line typed, or nullopt for Annulla, Esc or the
    // close box.
    std::optional<std::string> chiedi();

private:
    QLineEdit* risposta_;
};

}  // namespace velmarin
