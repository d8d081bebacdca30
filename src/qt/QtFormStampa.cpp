#include "QtFormStampa.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "AccessibilitaQt.h"
#include "DescrizioneFinestra.h"
#include "FormStampa.h"
#include "QtAvanzamento.h"
#include "QtDomandaCella.h"
#include "QtMessaggi.h"
#include "QtSelettoreFile.h"

namespace velmarin {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }

// A list moved by the arrows while closed tells its item (the open list tells its own).
void annunciaDaChiuso(QComboBox* combo) {
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo] {
        if (combo->hasFocus() && !combo->view()->isVisible()) annunciaVoceElenco(combo);
    });
}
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

    ComboStampanti = new ComboStampantiQt(this);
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
    ComboStampanti->setAccessibleName(kNomeElencoStampanti);
    ComboStampanti->lineEdit()->setAccessibleName(kNomeElencoStampanti);
    // Its caption holds the box's access key, which screen readers are told of (AccessibilitaQt);
    // the key itself is a shortcut of the window's, since a hidden label's reaches nothing.
    EtichettaStampante = new QLabel(kEtichettaElencoStampanti, this);
    EtichettaStampante->setObjectName("EtichettaStampante");
    EtichettaStampante->setBuddy(ComboStampanti);
    EtichettaStampante->hide();
    const QChar tasto(tastoAccesso(kEtichettaElencoStampanti));
    auto* tastoStampante = new QShortcut(QKeySequence(QStringLiteral("Alt+") + tasto), this);
    connect(tastoStampante, &QShortcut::activated, this,
            [this] { ComboStampanti->setFocus(Qt::ShortcutFocusReason); });
    ComboStampanti->lineEdit()->installEventFilter(this);
    ComboStampanti->installEventFilter(this);
    // Qt cuts line edits at 32767 characters by default; the boxes take any text.
    ComboStampanti->lineEdit()->setMaxLength(std::numeric_limits<int>::max());

    // The rest from the window's description: each box named after the label just before it.
    QLabel* ultimaEtichetta = nullptr;
    std::vector<std::pair<int, QWidget*>> ordineTab;
    for (const ControlloFinestra& c : kControlliFinestra) {
        QWidget* w = nullptr;
        const QString testo = QString::fromUtf8(c.testo);
        switch (c.tipo) {
        case TipoControllo::ElencoStampanti: w = ComboStampanti; break;
        case TipoControllo::Etichetta: {
            auto* l = new QLabel(testo, this);
            l->setWordWrap(true);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = ultimaEtichetta = l;
            break;
        }
        case TipoControllo::Casella: {
            auto* e = new QLineEdit(testo, this);
            e->setMaxLength(std::numeric_limits<int>::max());
            // The label's access key moves the focus here, and Qt tells it to screen readers.
            if (ultimaEtichetta) {
                ultimaEtichetta->setBuddy(e);
                const std::string etichetta = ultimaEtichetta->text().toStdString();
                e->setAccessibleName(QString::fromStdString(senzaTastoAccesso(etichetta)));
            }
            w = e;
            break;
        }
        case TipoControllo::ElencoBraille: {
            // Not editable: only a table of the list can be chosen.
            auto* combo = new ElencoTabelleBraille(this);
            combo->addItem(testo);
            if (ultimaEtichetta) ultimaEtichetta->setBuddy(combo);
            annunciaDaChiuso(combo);
            w = combo;
            break;
        }
        case TipoControllo::ElencoScelte: {
            auto* combo = new ElencoScelteQt(this);
            for (const VoceScelta& v : kVociNumeriPagina) combo->addItem(QString::fromUtf8(v.testo), QString::fromUtf8(v.valore));
            combo->setCurrentIndex(std::max(0, combo->findText(testo)));
            if (ultimaEtichetta) ultimaEtichetta->setBuddy(combo);
            annunciaDaChiuso(combo);
            w = combo;
            break;
        }
        case TipoControllo::Spunta: {
            auto* b = new QCheckBox(QString::fromUtf8(c.didascalia), this);
            b->setChecked(testo == QLatin1String("1"));
            w = b;
            break;
        }
        case TipoControllo::Pulsante: {
            auto* b = new QPushButton(testo, this);
            b->setAutoDefault(true);  // a focused button takes Enter for itself
            if (c.ruolo == RuoloPulsante::Predefinito) b->setDefault(true);
            w = b;
            break;
        }
        }
        w->setObjectName(c.nome);
        w->setGeometry(daTwips(c.sinistra, c.alto, c.larghezza, c.altezza));
        if (c.tipo != TipoControllo::Etichetta) ordineTab.emplace_back(c.ordineTab, w);
    }
    setFixedSize(daTwips(0, 0, kLarghezzaTwips, kAltezzaTwips).size());
    std::sort(ordineTab.begin(), ordineTab.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < ordineTab.size(); ++i)
        setTabOrder(ordineTab[i - 1].second, ordineTab[i].second);

    LblCaratteri = findChild<QLabel*>("LblCaratteri");
    TxtCaratteri = findChild<QLineEdit*>("TxtCaratteri");
    LblRighe = findChild<QLabel*>("LblRighe");
    TxtRighe = findChild<QLineEdit*>("TxtRighe");
    lblCopie = findChild<QLabel*>("lblCopie");
    txtCopie = findChild<QLineEdit*>("txtCopie");
    LblBraille = findChild<QLabel*>("LblBraille");
    ComboBraille = findChild<QComboBox*>("ComboBraille");
    ComboNumeriPagina = findChild<QComboBox*>("ComboNumeriPagina");
    TxtPrimaPagina = findChild<QLineEdit*>("TxtPrimaPagina");
    ChkPagineStampa = findChild<QCheckBox*>("ChkPagineStampa");
    ChkFronteRetro = findChild<QCheckBox*>("ChkFronteRetro");
    cmdCaricaFile = findChild<QPushButton*>("cmdCaricaFile");
    CmdStampa = findChild<QPushButton*>("CmdStampa");
    CmdChiudi = findChild<QPushButton*>("CmdChiudi");
    CmdRiconosci = findChild<QPushButton*>("CmdRiconosci");
    ComboStampanti->setFocus();
}

QtFormStampa::~QtFormStampa() = default;

QRect QtFormStampa::daTwips(int sinistra, int alto, int larghezza, int altezza) const {
    // Twips follow the screen's logical resolution: 15 twips a pixel at 96 DPI.
    const RettangoloPixel r =
        inPixel(sinistra, alto, larghezza, altezza, logicalDpiX(), logicalDpiY());
    return QRect(r.sinistra, r.alto, r.destra - r.sinistra, r.basso - r.alto);
}

void QtFormStampa::collega(FormStampa& form) {
    // F1 only while the window itself is active: never over a box of a running command.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [&form] { form.MostraGuida(); });
    connect(CmdChiudi, &QPushButton::clicked, this, [&form] { form.CmdChiudi_Click(); });
    connect(CmdStampa, &QPushButton::clicked, this, [&form] { form.CmdStampa_Click(); });
    connect(cmdCaricaFile, &QPushButton::clicked, this, [&form] { form.cmdCaricaFile_Click(); });
    connect(CmdRiconosci, &QPushButton::clicked, this, [&form] { form.CmdRiconosci_Click(); });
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

void QtFormStampa::aggiungiTabellaBraille(const std::string& nome) {
    const QString voce = qs(nome);
    ComboBraille->addItem(voce);
    // The box is narrower than some names: its open list shows them whole.
    const int larghezza = ComboBraille->fontMetrics().horizontalAdvance(voce);
    if (larghezza > larghezzaElencoBraille_) {
        larghezzaElencoBraille_ = larghezza;
        ComboBraille->view()->setMinimumWidth(larghezza + 4 * ComboBraille->fontMetrics().averageCharWidth() +
                                              ComboBraille->view()->verticalScrollBar()->sizeHint().width());
    }
}

void QtFormStampa::impostaTabelleBraille(const std::vector<std::string>& nomi,
                                         const std::string& mostrata) {
    const QString prima = ComboBraille->currentText();
    {
        // One change, told once below: not an item for each one added.
        const QSignalBlocker blocco(ComboBraille);
        while (ComboBraille->count() > 1) ComboBraille->removeItem(ComboBraille->count() - 1);
        for (const std::string& nome : nomi) aggiungiTabellaBraille(nome);
        impostaTabellaBraille(mostrata);
    }
    // A user already on the list hears the item it now shows; the focus stays there.
    if (ComboBraille->currentText() != prima && ComboBraille->hasFocus() &&
        !ComboBraille->view()->isVisible())
        annunciaVoceElenco(ComboBraille);
}

std::string QtFormStampa::tabellaBraille() const { return ComboBraille->currentText().toStdString(); }

void QtFormStampa::impostaTabellaBraille(const std::string& nome) {
    const int voce = ComboBraille->findText(qs(nome), Qt::MatchExactly | Qt::MatchCaseSensitive);
    ComboBraille->setCurrentIndex(voce >= 0 ? voce : 0);
}

std::optional<std::string> QtFormStampa::chiediCella(const std::string& domanda,
                                                     const std::string& avviso) {
    QtDomandaCella box(this, domanda, avviso);
    return box.chiedi();
}

NumerazioneFinestra QtFormStampa::numerazione() const {
    NumerazioneFinestra n;
    n.numeri = ComboNumeriPagina->currentData().toString().toStdString();
    n.pagineStampa = ChkPagineStampa->isChecked();
    n.primaPagina = TxtPrimaPagina->text().toStdString();
    n.fronteRetro = ChkFronteRetro->isChecked();
    return n;
}

void QtFormStampa::impostaNumerazione(const NumerazioneFinestra& n) {
    const int voce = ComboNumeriPagina->findData(qs(n.numeri));
    ComboNumeriPagina->setCurrentIndex(voce >= 0 ? voce : 0);
    ChkPagineStampa->setChecked(n.pagineStampa);
    TxtPrimaPagina->setText(qs(n.primaPagina));
    ChkFronteRetro->setChecked(n.fronteRetro);
}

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
