#include "QtDomandaCella.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "RiconoscimentoCodice.h"

namespace velmarin {

QtDomandaCella::QtDomandaCella(QWidget* padre, const std::string& domanda,
                               const std::string& avviso)
    : QDialog(padre) {
    setObjectName("DomandaCella");
    setWindowTitle(QString::fromUtf8(kTitoloRiconoscimento));
    auto* colonna = new QVBoxLayout(this);
    const QString testoAvviso = QString::fromStdString(avviso);
    const QString testoDomanda = QString::fromStdString(domanda);
    if (!avviso.empty()) {
        auto* a = new QLabel(testoAvviso, this);
        a->setObjectName("AvvisoCella");
        a->setTextFormat(Qt::PlainText);
        a->setWordWrap(true);
        colonna->addWidget(a);
    }
    auto* etichetta = new QLabel(testoDomanda, this);
    etichetta->setObjectName("TestoDomanda");
    etichetta->setTextFormat(Qt::PlainText);
    etichetta->setWordWrap(true);
    colonna->addWidget(etichetta);
    risposta_ = new QLineEdit(this);
    risposta_->setObjectName("RispostaCella");
    risposta_->setMaxLength(256);
    etichetta->setBuddy(risposta_);
    // Where the focus is, the screen reader and the braille display read the line's name.
    risposta_->setAccessibleName(avviso.empty() ? testoDomanda
                                                : testoAvviso + QLatin1Char(' ') + testoDomanda);
    colonna->addWidget(risposta_);
    auto* pulsanti = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    colonna->addWidget(pulsanti);
    connect(pulsanti, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pulsanti, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    risposta_->setFocus();
}

std::optional<std::string> QtDomandaCella::chiedi() {
    if (exec() != QDialog::Accepted) return std::nullopt;
    return risposta_->text().toStdString();
}

}  // namespace velmarin
