#include "QtAvanzamento.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "AccessibilitaQt.h"

namespace velmarin {

namespace {
// Often enough for keys and repaints to feel immediate and for a screen reader's questions to be
// answered at once (Orca asks a dozen for each event), seldom enough to cost the work nothing.
constexpr qint64 kIntervalloEventiMs = 5;
// A new text is told to screen readers at most this often: Orca speaks each one, cutting off the
// one before, and a sentence takes it a few seconds.
constexpr qint64 kIntervalloLetturaMs = 4000;
// And only once a screen reader has read the one before, or it dropped the news of it: some
// screen readers drop events when too many come at once.
constexpr qint64 kAttesaLetturaMs = 5 * kIntervalloLetturaMs;
}  // namespace

// Found by tests and read by screen readers by these object and accessible names.
class BoxAvanzamento : public QDialog {
public:
    explicit BoxAvanzamento(QWidget* finestra) : QDialog(finestra) {
        setObjectName("Avanzamento");
        // Not closed by its own buttons: the work closes it once it has stopped.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
        setWindowModality(Qt::ApplicationModal);
        testo_ = new QLabel(this);
        testo_->setObjectName("TestoAvanzamento");
        testo_->setTextFormat(Qt::PlainText);
        testo_->setWordWrap(true);
        barra_ = new QProgressBar(this);
        barra_->setObjectName("BarraAvanzamento");
        barra_->setAccessibleName("Avanzamento");
        annulla_ = new QPushButton(QStringLiteral("Annulla"), this);
        annulla_->setObjectName("Annulla");
        annulla_->setAutoDefault(true);
        annulla_->setDefault(true);
        connect(annulla_, &QPushButton::clicked, this, &BoxAvanzamento::reject);
        // The text first, where a braille display reads it; "Annulla" after it. Esc and Enter
        // still reach the box, and Enter still chooses "Annulla", its default button.
        testoInEvidenza(testo_, false);
        auto* colonna = new QVBoxLayout(this);
        colonna->addWidget(testo_);
        colonna->addWidget(barra_);
        colonna->addWidget(annulla_, 0, Qt::AlignRight);
        // The box takes the size its contents need, and the text all the lines it wraps to.
        colonna->setSizeConstraint(QLayout::SetFixedSize);
    }

    void imposta(const QString& testo, int percento) {
        mostraTestoInEvidenza(testo_, testo);
        // At least some 50 characters a line; wider for a longer word (a printer's name has no
        // spaces to wrap at), up to nine tenths of the screen.
        const QFontMetrics fm = testo_->fontMetrics();
        const int base = std::max(338, fm.averageCharWidth() * 50);
        const int parole =
            fm.boundingRect(QRect(0, 0, base, 1 << 20), Qt::TextWordWrap, testo).width();
        int massimo = base;
        if (const QScreen* s = screen())
            massimo = std::max(base, s->availableGeometry().width() * 9 / 10);
        testo_->setFixedWidth(std::clamp(parole, base, massimo));
        // At once, not at the next pass of the events: the text is shown whole from the start.
        layout()->activate();
        racconta(testo, false);
        if (percento < 0) {
            barra_->setRange(0, 0);
        } else {
            barra_->setRange(0, 100);
            barra_->setValue(percento > 100 ? 100 : percento);
        }
    }
    void mostra() {
        show();
        raise();
        activateWindow();
        testo_->setFocus(Qt::OtherFocusReason);
    }
    bool annullato() const { return annullato_; }
    // The latest text, once screen readers have read the one before it and had it long enough.
    void raccontaInSospeso() {
        if (!inSospeso_.isNull()) racconta(inSospeso_, false);
    }

    // Esc, the button and the close box all ask to stop; the box stays until the work has.
    void reject() override {
        if (annullato_) return;
        annullato_ = true;
        annulla_->setEnabled(false);
        // Told at once: it answers what the user just did.
        raccontato_.invalidate();
        imposta(QStringLiteral("Annullamento in corso..."),
                barra_->maximum() == 0 ? -1 : barra_->value());
    }

protected:
    void closeEvent(QCloseEvent* evento) override {
        evento->ignore();
        reject();
    }

private:
    // What screen readers speak and show of the box: the text itself, told anew no more often
    // than a listener can follow (each change is an event that a screen reader must ask the busy
    // box about; Orca 43 fell seconds behind on the copies' texts otherwise), and each time spoken
    // once and shown on the braille display.
    void racconta(const QString& testo, bool ora) {
        const qint64 trascorsi = raccontato_.isValid() ? raccontato_.elapsed() : 0;
        if (ora || !raccontato_.isValid() ||
            (trascorsi >= kIntervalloLetturaMs &&
             (testoInEvidenzaLetto(testo_) || trascorsi >= kAttesaLetturaMs))) {
            nuovoTestoInEvidenza(testo_, testo);
            raccontato_.start();
            inSospeso_ = QString();
        } else if (testo != testo_->accessibleName()) {
            inSospeso_ = testo;
        } else {
            inSospeso_ = QString();
        }
    }

    QLabel* testo_;
    QProgressBar* barra_;
    QPushButton* annulla_;
    bool annullato_ = false;
    QElapsedTimer raccontato_;
    QString inSospeso_;
};

QtAvanzamento::QtAvanzamento(QWidget* finestra) : finestra_(finestra) {}

QtAvanzamento::~QtAvanzamento() = default;

void QtAvanzamento::apri(const std::string& titolo, const std::string& testo, int percento) {
    box_ = std::make_unique<BoxAvanzamento>(finestra_);
    box_->setWindowTitle(QString::fromStdString(titolo));
    box_->setAccessibleName(QString::fromStdString(titolo));
    box_->imposta(QString::fromStdString(testo), percento);
    box_->mostra();
    QCoreApplication::processEvents();
    ultimiEventi_.start();
}

void QtAvanzamento::aggiorna(const std::string& testo, int percento) {
    if (box_ && !box_->annullato()) box_->imposta(QString::fromStdString(testo), percento);
}

bool QtAvanzamento::annullato() {
    if (!box_) return false;
    if (!ultimiEventi_.isValid() || ultimiEventi_.elapsed() >= kIntervalloEventiMs) {
        box_->raccontaInSospeso();
        QCoreApplication::processEvents();
        ultimiEventi_.start();
    }
    return box_->annullato();
}

void QtAvanzamento::chiudi() {
    if (!box_) return;
    box_->hide();
    box_.reset();
}

}  // namespace velmarin
