#include "QtMessaggi.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "AccessibilitaQt.h"

namespace velmarin {

QtMessaggi::QtMessaggi(QWidget* finestra) : finestra_(finestra) {}

bool QtMessaggi::mostra(const std::string& testo, const std::string& titolo, Pulsanti pulsanti,
                        Icona icona) {
    QMessageBox box(finestra_);
    box.setObjectName("Messaggio");
    box.setWindowTitle(QString::fromStdString(titolo));
    // The messages are written with CR LF; plain text so that no "<" is ever taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(testo).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.setIcon(icona == Icona::Avviso ? QMessageBox::Warning : QMessageBox::NoIcon);

    QPushButton* ok = box.addButton(QMessageBox::Ok);
    if (pulsanti == Pulsanti::OkAnnulla) {
        QPushButton* annulla = box.addButton(QMessageBox::Cancel);
        // Esc and the close box both answer Cancel; Enter confirms.
        box.setEscapeButton(annulla);
    }
    box.setDefaultButton(ok);
    // The text first, where a braille display reads it; the buttons after it.
    if (auto* etichetta = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        testoInEvidenza(etichetta);
    box.exec();
    return box.clickedButton() == ok;
}

}  // namespace velmarin
