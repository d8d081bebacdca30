#include "QtFormStampa.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <limits>

#include "AccessibilitaQt.h"
#include "FormStampa.h"
#include "QtAvanzamento.h"
#include "QtMessaggi.h"
#include "QtSelettoreFile.h"

namespace velmarin {

namespace {
// The client area, in twips (1/1440 inch).
constexpr int kLarghezzaTwips = 6240;
constexpr int kAltezzaTwips = 4620;

QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

QtFormStampa::QtFormStampa(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      messaggiQt_(std::make_unique<QtMessaggi>(this)),
      selettoreQt_(std::make_unique<QtSelettoreFile>()),
      avanzamentoQt_(std::make_unique<QtAvanzamento>(this)),
      messaggi_(messaggiQt_.get()),
      selettore_(selettoreQt_.get()),
      avanzamento_(avanzamentoQt_.get()) {
    installaAccessibilitaQt();
    setObjectName("FormStampa");

    ComboStampanti = new QComboBox(this);
    ComboStampanti->setObjectName("ComboStampanti");
    ComboStampanti->setEditable(true);
    // Items stay in the order they are added, and Enter adds none.
    ComboStampanti->setInsertPolicy(QComboBox::NoInsert);
    ComboStampanti->setDuplicatesEnabled(true);
    // The text is compared with the printer names exactly: no completion may change what was
    // typed, and without a completer Qt no longer snaps the text to an item differing in case.
    ComboStampanti->setCompleter(nullptr);
    // The box has no visible label: give the screen reader one, on the inner line edit too,
    // where the focus really sits. On Linux Qt names an editable combo box after its text and
    // leaves the name to a label whose buddy it is: a hidden one, which screen readers follow.
    ComboStampanti->setAccessibleName("Stampante");
    ComboStampanti->lineEdit()->setAccessibleName("Stampante");
    EtichettaStampante = new QLabel("Stampante", this);
    EtichettaStampante->setObjectName("EtichettaStampante");
    EtichettaStampante->setBuddy(ComboStampanti);
    EtichettaStampante->hide();
    ComboStampanti->lineEdit()->installEventFilter(this);
    ComboStampanti->installEventFilter(this);
    // Qt cuts line edits at 32767 characters by default; the boxes take any text.
    ComboStampanti->lineEdit()->setMaxLength(std::numeric_limits<int>::max());

    auto etichetta = [this](const char* nome, const char* testo) {
        auto* l = new QLabel(QString::fromUtf8(testo), this);
        l->setObjectName(nome);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    auto casellaTesto = [this](const char* nome, const char* testo, QLabel* etichetta) {
        auto* e = new QLineEdit(QString::fromUtf8(testo), this);
        e->setObjectName(nome);
        e->setMaxLength(std::numeric_limits<int>::max());
        etichetta->setBuddy(e);
        e->setAccessibleName(etichetta->text());
        return e;
    };
    auto pulsante = [this](const char* nome, const char* testo) {
        auto* b = new QPushButton(QString::fromUtf8(testo), this);
        b->setObjectName(nome);
        b->setAutoDefault(true);  // a focused button takes Enter for itself
        return b;
    };

    LblCaratteri = etichetta("LblCaratteri", "Caratteri per Riga");
    TxtCaratteri = casellaTesto("TxtCaratteri", "29", LblCaratteri);
    LblRighe = etichetta("LblRighe", "Righe per Pagina");
    TxtRighe = casellaTesto("TxtRighe", "27", LblRighe);
    lblCopie = etichetta("lblCopie", "Copie da stampare");
    txtCopie = casellaTesto("txtCopie", "1", lblCopie);
    cmdCaricaFile = pulsante("cmdCaricaFile", "Carica File");
    CmdStampa = pulsante("CmdStampa", "Stampa Tabella");
    CmdChiudi = pulsante("CmdChiudi", "Chiudi");
    CmdStampa->setDefault(true);

    ComboStampanti->setGeometry(daTwips(567, 567, 2835, 315));
    LblCaratteri->setGeometry(daTwips(283, 1701, 1417, 495));
    TxtCaratteri->setGeometry(daTwips(1814, 1701, 567, 495));
    LblRighe->setGeometry(daTwips(2551, 1701, 1417, 495));
    TxtRighe->setGeometry(daTwips(4082, 1701, 567, 495));
    lblCopie->setGeometry(daTwips(283, 2268, 1417, 495));
    txtCopie->setGeometry(daTwips(1814, 2268, 567, 495));
    cmdCaricaFile->setGeometry(daTwips(283, 3402, 1701, 495));
    CmdStampa->setGeometry(daTwips(2268, 3402, 1701, 495));
    CmdChiudi->setGeometry(daTwips(4252, 3402, 1701, 495));
    setFixedSize(daTwips(0, 0, kLarghezzaTwips, kAltezzaTwips).size());

    setTabOrder(ComboStampanti, TxtCaratteri);
    setTabOrder(TxtCaratteri, TxtRighe);
    setTabOrder(TxtRighe, txtCopie);
    setTabOrder(txtCopie, cmdCaricaFile);
    setTabOrder(cmdCaricaFile, CmdStampa);
    setTabOrder(CmdStampa, CmdChiudi);
    ComboStampanti->setFocus();
}

QtFormStampa::~QtFormStampa() = default;

QRect QtFormStampa::daTwips(int sinistra, int alto, int larghezza, int altezza) const {
    // Twips follow the screen's logical resolution: 15 twips a pixel at 96 DPI.
    const double x = logicalDpiX() / 1440.0;
    const double y = logicalDpiY() / 1440.0;
    const int l = static_cast<int>(std::lround(sinistra * x));
    const int t = static_cast<int>(std::lround(alto * y));
    return QRect(l, t, static_cast<int>(std::lround((sinistra + larghezza) * x)) - l,
                 static_cast<int>(std::lround((alto + altezza) * y)) - t);
}

void QtFormStampa::collega(FormStampa& form) {
    connect(CmdChiudi, &QPushButton::clicked, this, [&form] { form.CmdChiudi_Click(); });
    connect(CmdStampa, &QPushButton::clicked, this, [&form] { form.CmdStampa_Click(); });
    connect(cmdCaricaFile, &QPushButton::clicked, this, [&form] { form.cmdCaricaFile_Click(); });
}

void QtFormStampa::impostaMessaggi(Messaggi* messaggi) {
    messaggi_ = messaggi ? messaggi : messaggiQt_.get();
}

void QtFormStampa::impostaSelettore(SelettoreFile* selettore) {
    selettore_ = selettore ? selettore : selettoreQt_.get();
}

void QtFormStampa::impostaAvanzamento(Avanzamento* avanzamento) {
    avanzamento_ = avanzamento ? avanzamento : avanzamentoQt_.get();
}

QLineEdit* QtFormStampa::casella(Controllo c) const {
    switch (c) {
    case Controllo::ComboStampanti: return ComboStampanti->lineEdit();
    case Controllo::TxtCaratteri: return TxtCaratteri;
    case Controllo::TxtRighe: return TxtRighe;
    case Controllo::txtCopie: return txtCopie;
    }
    return nullptr;
}

std::string QtFormStampa::testo(Controllo c) const { return casella(c)->text().toStdString(); }

void QtFormStampa::impostaTesto(Controllo c, const std::string& t) {
    if (c != Controllo::ComboStampanti) {
        casella(c)->setText(qs(t));
        return;
    }
    // A name of the list becomes the current item too, so that the arrow keys move from the
    // printer shown; any other text leaves the current item as it is.
    const int voce = ComboStampanti->findText(qs(t), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (voce >= 0) ComboStampanti->setCurrentIndex(voce);
    ComboStampanti->setEditText(qs(t));
}

void QtFormStampa::aggiungiStampante(const std::string& nome) { ComboStampanti->addItem(qs(nome)); }

void QtFormStampa::impostaCaption(const std::string& caption) { setWindowTitle(qs(caption)); }

std::intptr_t QtFormStampa::handle() const {
    return reinterpret_cast<std::intptr_t>(static_cast<const QWidget*>(this));
}

SelettoreFile& QtFormStampa::selettoreFile() { return *selettore_; }

Avanzamento& QtFormStampa::avanzamento() { return *avanzamento_; }

bool QtFormStampa::mostra(const std::string& testo, const std::string& titolo, Pulsanti pulsanti,
                          Icona icona) {
    return messaggi_->mostra(testo, titolo, pulsanti, icona);
}

void QtFormStampa::scarica() { close(); }

void QtFormStampa::reject() { CmdChiudi->click(); }

void QtFormStampa::closeEvent(QCloseEvent* event) {
    // While a command waits in a modal box it is still running: the window stays until it ends.
    if (QWidget* modale = QApplication::activeModalWidget(); modale && modale != this) {
        event->ignore();
        return;
    }
    // The close box unloads the window as it is: no settings written, nothing else run.
    event->accept();
    emit scaricata();
}

void QtFormStampa::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (primaVolta_) {
        primaVolta_ = false;
        ComboStampanti->setFocus(Qt::OtherFocusReason);
    }
}

bool QtFormStampa::eventFilter(QObject* watched, QEvent* event) {
    // An editable combo box swallows the first Return while its text is selected: pass Enter on
    // to the default button, as every other box does.
    if (event->type() == QEvent::KeyPress &&
        (watched == ComboStampanti || watched == ComboStampanti->lineEdit())) {
        auto* tasto = static_cast<QKeyEvent*>(event);
        const auto modificatori = tasto->modifiers() & ~Qt::KeypadModifier;
        if ((tasto->key() == Qt::Key_Return || tasto->key() == Qt::Key_Enter) &&
            modificatori == Qt::NoModifier && !ComboStampanti->view()->isVisible()) {
            CmdStampa->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace velmarin
