// The real Qt window: its layout in twips, keyboard behaviour, names read by screen readers, and
// what Enter, Esc and the close box do.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <vector>

#include "BrailleCodici.h"
#include "FinestraDoppia.h"
#include "AvvioQt.h"
#include "BrailleLouis.h"
#include "FormStampa.h"
#include "GuidaModale.h"
#include "QtFormStampa.h"
#include "Scadenza.h"

using namespace velmarin;
using namespace velmarin::test;
namespace fs = std::filesystem;

namespace {

const char* const kConferma =
    "Assicurarsi che la stampante sia accesa.\r\nPremere Invio per iniziare, Esc per annullare.";

struct FinestraQt : ::testing::Test {
    QTemporaryDir app, utente;
    SpoolerRegistratore spooler;
    IstanzaDoppia istanza;
    MessaggiRegistrati box;
    SelettoreDoppio selettore;
    std::unique_ptr<QtFormStampa> finestra;
    std::unique_ptr<FormStampa> form;

    void SetUp() override {
        spooler.elenco = {"Zeta", "Alfa", "Embosser"};
        spooler.predefinitaDiSistema = "Embosser";
        finestra = std::make_unique<QtFormStampa>();
        finestra->impostaMessaggi(&box);
        finestra->impostaSelettore(&selettore);
        form = std::make_unique<FormStampa>(
            *finestra, spooler, istanza,
            AmbienteApplicazione{app.path().toStdString(), utente.path().toStdString()});
        finestra->collega(*form);
        ASSERT_TRUE(form->Form_Load());
        finestra->show();
        finestra->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    }

    template <class W>
    W* controllo(const char* nome) {
        auto* w = finestra->findChild<W*>(nome);
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    QWidget* focus() { return QApplication::focusWidget(); }
    std::string nomeFocus() {
        QWidget* w = focus();
        if (w && w->parentWidget() && qobject_cast<QComboBox*>(w->parentWidget()))
            w = w->parentWidget();
        return w ? w->objectName().toStdString() : "";
    }
    fs::path ini() const { return fs::path(app.path().toStdString()) / "Velmarin.ini"; }

    // Esc in the main window must end it, as "Chiudi" does, within two seconds.
    void escChiudeEntroDueSecondi() {
        QSignalSpy scaricata(finestra.get(), &QtFormStampa::scaricata);
        QElapsedTimer orologio;
        orologio.start();
        QTest::keyClick(controllo<QLineEdit>("TxtRighe"), Qt::Key_Escape);
        if (scaricata.count() == 0) scaricata.wait(2000);
        EXPECT_EQ(scaricata.count(), 1);
        EXPECT_LT(orologio.elapsed(), 2000);
        EXPECT_FALSE(finestra->isVisible());
    }
};

TEST_F(FinestraQt, ControlsStandAtTheirTwipsPlacesWithTheirTexts) {
    struct Atteso {
        const char* nome;
        int l, t, w, h;
        const char* testo;
    } attesi[] = {
        {"ComboStampanti", 567, 567, 2835, 315, "Embosser"},
        {"LblCaratteri", 283, 1701, 1417, 495, "C&aratteri per Riga"},
        {"TxtCaratteri", 1814, 1701, 567, 495, "29"},
        {"LblRighe", 2551, 1701, 1417, 495, "&Righe per Pagina"},
        {"TxtRighe", 4082, 1701, 567, 495, "27"},
        {"lblCopie", 283, 2268, 1417, 495, "C&opie da stampare"},
        {"txtCopie", 1814, 2268, 567, 495, "1"},
        {"LblBraille", 2551, 2268, 851, 495, "&Braille"},
        {"ComboBraille", 3402, 2268, 2551, 315, "Nessuna traduzione"},
        {"LblNumeriPagina", 283, 2835, 1417, 495, "&Numeri pagina"},
        {"ComboNumeriPagina", 1814, 2835, 1077, 315, "In alto"},
        {"LblPrimaPagina", 2948, 2835, 1077, 495, "Pr&ima pagina"},
        {"TxtPrimaPagina", 4082, 2835, 567, 315, "1"},
        {"cmdCaricaFile", 283, 3402, 1701, 495, "&Carica File"},
        {"CmdStampa", 2268, 3402, 1701, 495, "&Stampa Tabella"},
        {"CmdChiudi", 4252, 3402, 1701, 495, "C&hiudi"},
        {"ChkPagineStampa", 283, 4025, 3402, 315, "Numeri delle pagine di s&tampa"},
        {"ChkFronteRetro", 3969, 4025, 1984, 315, "&Fronte e retro"},
        {"CmdRiconosci", 3685, 477, 2268, 495, "Riconosci co&dice"},
    };
    const double px = finestra->logicalDpiX() / 1440.0, py = finestra->logicalDpiY() / 1440.0;
    EXPECT_NEAR(finestra->width(), 6240 * px, 1.0);
    EXPECT_NEAR(finestra->height(), 4620 * py, 1.0);
    EXPECT_EQ(finestra->minimumSize(), finestra->maximumSize()) << "fixed size";
    const auto flags = finestra->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    for (const auto& a : attesi) {
        auto* w = controllo<QWidget>(a.nome);
        ASSERT_NE(w, nullptr);
        const QRect g = w->geometry();
        EXPECT_NEAR(g.x(), a.l * px, 1.0) << a.nome;
        EXPECT_NEAR(g.y(), a.t * py, 1.0) << a.nome;
        EXPECT_NEAR(g.width(), a.w * px, 1.0) << a.nome;
        EXPECT_NEAR(g.height(), a.h * py, 1.0) << a.nome;
        QString testo;
        if (auto* c = qobject_cast<QComboBox*>(w)) testo = c->currentText();
        if (auto* l = qobject_cast<QLabel*>(w)) testo = l->text();
        if (auto* e = qobject_cast<QLineEdit*>(w)) testo = e->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) testo = b->text();
        EXPECT_EQ(testo.toStdString(), a.testo) << a.nome;
    }
}

TEST_F(FinestraQt, PrinterListKeepsItsOrderAndEnterAddsNoItem) {
    auto* combo = controllo<QComboBox>("ComboStampanti");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "Zeta");
    EXPECT_EQ(combo->itemText(1), "Alfa");
    EXPECT_EQ(combo->itemText(2), "Embosser");
    box.risposte = {false, false};
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "Nuova");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(combo->count(), 3);
}

TEST_F(FinestraQt, FocusStartsInThePrinterBoxAndTabFollowsTheWindow) {
    EXPECT_EQ(nomeFocus(), "ComboStampanti");
    const char* ordine[] = {"TxtCaratteri",      "TxtRighe",       "txtCopie",
                            "ComboBraille",      "ComboNumeriPagina", "TxtPrimaPagina",
                            "cmdCaricaFile",     "CmdStampa",      "CmdChiudi",
                            "ChkPagineStampa",   "ChkFronteRetro", "CmdRiconosci",
                            "ComboStampanti"};
    for (const char* atteso : ordine) {
        QTest::keyClick(focus(), Qt::Key_Tab);
        EXPECT_EQ(nomeFocus(), atteso);
    }
}

TEST_F(FinestraQt, ScreenReadersHearEveryBoxByItsLabel) {
    auto nome = [](QObject* o) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
        return i ? i->text(QAccessible::Name).toStdString() : std::string("<none>");
    };
    EXPECT_EQ(nome(controllo<QComboBox>("ComboStampanti")->lineEdit()), "Stampante");
    EXPECT_EQ(nome(controllo<QLineEdit>("TxtCaratteri")), "Caratteri per Riga");
    EXPECT_EQ(nome(controllo<QLineEdit>("TxtRighe")), "Righe per Pagina");
    EXPECT_EQ(nome(controllo<QLineEdit>("txtCopie")), "Copie da stampare");
    EXPECT_EQ(nome(controllo<QPushButton>("CmdStampa")), "Stampa Tabella");

    // On Linux Qt names an editable combo box after its text: screen readers take the printer
    // box's name from the label that the relation points to.
    QAccessibleInterface* combo =
        QAccessible::queryAccessibleInterface(controllo<QComboBox>("ComboStampanti"));
    ASSERT_NE(combo, nullptr);
    std::vector<std::string> etichette;
    for (const auto& [altro, relazione] : combo->relations(QAccessible::Label))
        etichette.push_back(altro ? altro->text(QAccessible::Name).toStdString() : "<none>");
    EXPECT_EQ(etichette, std::vector<std::string>{"Stampante"});
    EXPECT_FALSE(controllo<QLabel>("EtichettaStampante")->isVisible());

    // The list of braille tables likewise, from its visible label, whose access key is Alt+B.
    QAccessibleInterface* braille =
        QAccessible::queryAccessibleInterface(controllo<QComboBox>("ComboBraille"));
    ASSERT_NE(braille, nullptr);
    etichette.clear();
    for (const auto& [altro, relazione] : braille->relations(QAccessible::Label))
        etichette.push_back(altro ? altro->text(QAccessible::Name).toStdString() : "<none>");
    EXPECT_EQ(etichette, std::vector<std::string>{"Braille"});
    EXPECT_EQ(controllo<QLabel>("LblBraille")->buddy(), controllo<QComboBox>("ComboBraille"));
    // The item shown is its text too: Orca speaks it after the label.
    ASSERT_NE(braille->textInterface(), nullptr);
    EXPECT_EQ(braille->textInterface()->text(0, braille->textInterface()->characterCount()),
              "Nessuna traduzione");
    EXPECT_EQ(braille->role(), QAccessible::ComboBox);
}

TEST_F(FinestraQt, TheBrailleListIsNotEditableAndStartsOnNoTranslation) {
    auto* combo = controllo<QComboBox>("ComboBraille");
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->itemText(0), "Nessuna traduzione");
    EXPECT_EQ(combo->currentIndex(), 0);
    finestra->aggiungiTabellaBraille("Italiano, 6 punti");
    finestra->aggiungiTabellaBraille("Italiano informatico, 8 punti");
    finestra->impostaTabellaBraille("Italiano informatico, 8 punti");
    EXPECT_EQ(finestra->tabellaBraille(), "Italiano informatico, 8 punti");
    // The arrows move from the item shown.
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(finestra->tabellaBraille(), "Italiano, 6 punti");
    finestra->impostaTabellaBraille("una che non c'è");
    EXPECT_EQ(finestra->tabellaBraille(), "Nessuna traduzione");
    // Alt+B, the label's access key, takes the focus there.
    QTest::keyClick(focus(), Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(nomeFocus(), "ComboBraille");
    // The open list is wide enough for the longest name.
    EXPECT_GE(combo->view()->minimumWidth(),
              combo->fontMetrics().horizontalAdvance("Italiano informatico, 8 punti"));
}

TEST_F(FinestraQt, ThePageNumbersControlsHoldTheirValuesAndAreReachedByTheirKeys) {
    EXPECT_EQ(finestra->numerazione(), NumerazioneFinestra{});
    const NumerazioneFinestra scelta{"basso", false, "12", true};
    finestra->impostaNumerazione(scelta);
    EXPECT_EQ(finestra->numerazione(), scelta);
    auto* dove = controllo<QComboBox>("ComboNumeriPagina");
    EXPECT_FALSE(dove->isEditable());
    EXPECT_EQ(dove->currentText(), "In basso");
    // The arrows move among the three places; Space checks and unchecks a box.
    QTest::keyClick(focus(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(nomeFocus(), "ComboNumeriPagina");
    QTest::keyClick(dove, Qt::Key_Down);
    EXPECT_EQ(finestra->numerazione().numeri, "no");
    QTest::keyClick(focus(), Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(nomeFocus(), "ChkFronteRetro");
    QTest::keyClick(focus(), Qt::Key_Space);
    EXPECT_FALSE(finestra->numerazione().fronteRetro);
    QTest::keyClick(focus(), Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(nomeFocus(), "ChkPagineStampa");
    QTest::keyClick(focus(), Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(nomeFocus(), "TxtPrimaPagina");
    // Names as a screen reader hears them.
    auto nome = [](QObject* o) {
        return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name).toStdString();
    };
    EXPECT_EQ(nome(controllo<QLineEdit>("TxtPrimaPagina")), "Prima pagina");
    EXPECT_EQ(nome(controllo<QCheckBox>("ChkPagineStampa")), "Numeri delle pagine di stampa");
    EXPECT_EQ(nome(controllo<QCheckBox>("ChkFronteRetro")), "Fronte e retro");
    QAccessibleInterface* elenco = QAccessible::queryAccessibleInterface(dove);
    std::vector<std::string> etichette;
    for (const auto& [altro, relazione] : elenco->relations(QAccessible::Label))
        etichette.push_back(altro ? altro->text(QAccessible::Name).toStdString() : "<none>");
    EXPECT_EQ(etichette, std::vector<std::string>{"Numeri pagina"});
    ASSERT_NE(elenco->textInterface(), nullptr);
    EXPECT_EQ(elenco->textInterface()->text(0, elenco->textInterface()->characterCount()),
              "Nessuno");
}

// The real tables, looked for once the window is painted: the list fills itself while the focus
// is on it, and holds the same items whether they came from a scan or from the cache.
TEST_F(FinestraQt, TheBrailleListFillsItselfAfterThePaintWithTheFocusLeftOnIt) {
    QTemporaryDir cache;
    const std::string fileCache = BrailleLouis::FileCache(cache.path().toStdString());
    auto elencoDi = [&](const char* come) {
        BrailleLouis braille(fileCache);
        QtFormStampa altra;
        altra.impostaMessaggi(&box);
        FormStampa altroForm(altra, spooler, istanza,
                             AmbienteApplicazione{app.path().toStdString(), utente.path().toStdString()});
        altroForm.braille = &braille;
        EXPECT_TRUE(altroForm.Form_Load());
        auto* combo = altra.findChild<QComboBox*>("ComboBraille");
        EXPECT_EQ(combo->count(), 2) << come;
        EXPECT_EQ(combo->currentText(), "Ricerca delle tabelle…") << come;
        riempiElencoBrailleDopoIlPrimoDisegno(altra, altroForm, braille);
        altra.show();
        altra.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&altra));
        combo->setFocus();
        QStringList voci;
        if (!QTest::qWaitFor([&] { return combo->count() > 100; }, 30000)) {
            ADD_FAILURE() << come << ": the list was not filled";
            return voci;
        }
        EXPECT_EQ(QApplication::focusWidget(), combo) << come;
        EXPECT_EQ(combo->currentText(), "Nessuna traduzione") << come;
        for (int i = 0; i < combo->count(); ++i) voci << combo->itemText(i);
        return voci;
    };
    const QStringList scansione = elencoDi("scanned");
    ASSERT_TRUE(fs::exists(fileCache));
    EXPECT_EQ(elencoDi("from the cache"), scansione);
    EXPECT_EQ(scansione.value(1), "Italiano, 6 punti");
    EXPECT_FALSE(scansione.contains("Ricerca delle tabelle…"));
}

// The key a screen reader is told, as Qt's bridge to it hands the key over: the first action's
// key, else the control's accelerator text.
std::string tastoLetto(QObject* o) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
    if (!i) return "<none>";
    if (QAccessibleActionInterface* a = i->actionInterface(); a && !a->actionNames().isEmpty())
        if (const QStringList tasti = a->keyBindingsForAction(a->actionNames().first());
            !tasti.isEmpty())
            return tasti.join(';').toStdString();
    return i->text(QAccessible::Accelerator).toStdString();
}

TEST_F(FinestraQt, EveryAccessKeyReachesItsControlAndScreenReadersAreToldIt) {
    struct Caso {
        Qt::Key tasto;
        const char* controllo;
        const char* nome;  // the caption's words, as a screen reader names the control
    } caselle[] = {
        {Qt::Key_A, "TxtCaratteri", "Caratteri per Riga"},
        {Qt::Key_R, "TxtRighe", "Righe per Pagina"},
        {Qt::Key_O, "txtCopie", "Copie da stampare"},
        {Qt::Key_P, "ComboStampanti", "Stampante"},  // a hidden label: a shortcut of its own
    };
    controllo<QPushButton>("CmdChiudi")->setFocus();
    for (const auto& k : caselle) {
        QTest::keyClick(focus(), k.tasto, Qt::AltModifier);
        EXPECT_EQ(nomeFocus(), k.controllo);
        QWidget* w = controllo<QWidget>(k.controllo);
        const std::string atteso = std::string("Alt+") + static_cast<char>(k.tasto);
        EXPECT_EQ(tastoLetto(w), atteso) << k.controllo;
        QWidget* nominato = w;
        if (auto* c = qobject_cast<QComboBox*>(w)) nominato = c->lineEdit();
        QAccessibleInterface* letto = QAccessible::queryAccessibleInterface(nominato);
        EXPECT_EQ(letto->text(QAccessible::Name).toStdString(), k.nome);
    }
    // The printer box stays what Qt makes of an editable combo box for screen readers.
    QAccessibleInterface* combo =
        QAccessible::queryAccessibleInterface(controllo<QComboBox>("ComboStampanti"));
    EXPECT_EQ(combo->role(), QAccessible::ComboBox);
    EXPECT_EQ(combo->text(QAccessible::Value), "Embosser");
    EXPECT_TRUE(combo->state().expandable);
    ASSERT_EQ(combo->childCount(), 2);
    EXPECT_EQ(combo->focusChild()->object(), controllo<QComboBox>("ComboStampanti")->lineEdit());
    // The list of braille tables is told its label's key too.
    QTest::keyClick(focus(), Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(nomeFocus(), "ComboBraille");
    EXPECT_EQ(tastoLetto(controllo<QComboBox>("ComboBraille")), "Alt+B");

    struct Pulsante {
        Qt::Key tasto;
        const char* controllo;
        const char* nome;
    } pulsanti[] = {{Qt::Key_C, "cmdCaricaFile", "Carica File"},
                    {Qt::Key_S, "CmdStampa", "Stampa Tabella"},
                    {Qt::Key_H, "CmdChiudi", "Chiudi"},
                    {Qt::Key_D, "CmdRiconosci", "Riconosci codice"}};
    for (const auto& p : pulsanti) {
        QObject* b = controllo<QPushButton>(p.controllo);
        EXPECT_EQ(tastoLetto(b), std::string("Alt+") + static_cast<char>(p.tasto)) << p.controllo;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name).toStdString(),
                  p.nome);
    }
    // Each button's key runs its command (a button pressed by its key clicks a moment later).
    auto attendiBox = [&](std::size_t n) {
        for (int i = 0; i < 100 && box.mostrati.size() < n; ++i) QTest::qWait(10);
    };
    controllo<QLineEdit>("txtCopie")->setText("0");
    QTest::keyClick(focus(), Qt::Key_C, Qt::AltModifier);
    attendiBox(1);
    box.risposte = {false};
    QTest::keyClick(focus(), Qt::Key_S, Qt::AltModifier);
    attendiBox(2);
    ASSERT_EQ(box.mostrati.size(), 2u);
    EXPECT_EQ(box.mostrati[0].testo, "Il numero di copie deve essere superiore a 0.");
    EXPECT_EQ(box.mostrati[1].testo, kConferma);
    QSignalSpy scaricata(finestra.get(), &QtFormStampa::scaricata);
    QTest::keyClick(focus(), Qt::Key_H, Qt::AltModifier);
    if (scaricata.count() == 0) scaricata.wait(1000);
    EXPECT_EQ(scaricata.count(), 1);
    EXPECT_TRUE(fs::exists(ini())) << "as Chiudi: the settings written";
}

TEST_F(FinestraQt, F1OpensTheHelpBox) {
    for (const char* dove : {"ComboStampanti", "txtCopie", "CmdChiudi"}) {
        box.mostrati.clear();
        QWidget* w = controllo<QWidget>(dove);
        if (auto* c = qobject_cast<QComboBox*>(w)) w = c->lineEdit();
        w->setFocus();
        QTest::keyClick(w, Qt::Key_F1);
        ASSERT_EQ(box.mostrati.size(), 1u) << dove;
        EXPECT_EQ(box.mostrati[0].titolo, "Guida di Velmarin");
        EXPECT_EQ(box.mostrati[0].pulsanti, Pulsanti::Ok);
        EXPECT_NE(box.mostrati[0].testo.find("Stampante (Alt+P): "), std::string::npos);
    }
    EXPECT_TRUE(finestra->isVisible());
}

// Two codes of the test's own, told apart by the cell of 64 alone.
std::vector<CodiceCandidato> dueCodici() {
    CodiceCandidato a{"uno.dis", {}}, b{"due.dis", {}};
    a.celle.fill(1);
    b.celle.fill(1);
    b.celle[64] = 0b1000;  // dot 4
    return {a, b};
}

TEST_F(FinestraQt, AltDAsksEachCellInABoxWhoseAnswerLineIsNamedByTheQuestion) {
    BrailleCodici braille(dueCodici());
    form->braille = &braille;
    struct Vista {
        std::string titolo, domanda, avviso, nome;
        bool focus = false;
    };
    std::vector<Vista> viste;
    const std::vector<QString> risposte = {"4x", "4"};
    // Each box as it comes: what it shows, then its answer and OK.
    QTimer timer;
    int attese = 0;
    QElapsedTimer orologio;
    orologio.start();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A box that Enter did not close fails the test instead of hanging it.
        if (d && orologio.elapsed() > 10000) {
            d->reject();
            return;
        }
        // Each box once (the next may stand where the last one stood).
        if (!d || d->property("visto").toBool() || d->objectName() != "DomandaCella" ||
            !d->isVisible())
            return;
        auto* riga = d->findChild<QLineEdit*>("RispostaCella");
        // The focus comes as the box is activated.
        if (QApplication::focusWidget() != riga && ++attese < 200) return;
        attese = 0;
        d->setProperty("visto", true);
        auto* avviso = d->findChild<QLabel*>("AvvisoCella");
        Vista v{d->windowTitle().toStdString(),
                d->findChild<QLabel*>("TestoDomanda")->text().toStdString(),
                avviso ? avviso->text().toStdString() : "",
                QAccessible::queryAccessibleInterface(riga)->text(QAccessible::Name).toStdString(),
                QApplication::focusWidget() == riga};
        viste.push_back(v);
        if (viste.size() > risposte.size() || viste.size() > 5) {
            d->reject();
            return;
        }
        QTest::keyClicks(riga, risposte[viste.size() - 1]);
        QTest::keyClick(riga, Qt::Key_Return);
    });
    timer.start(10);
    box.risposte = {true, false};  // the result; the code not kept
    QTest::keyClick(focus(), Qt::Key_D, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.mostrati.size() == 2; }, 10000));
    timer.stop();

    const std::string domanda =
        "Quali punti ha la cella del codice 64 (@)? Scrivere i numeri dei punti, per esempio 4, o "
        "0 per la cella vuota. Se la cella non si legge: non so.";
    ASSERT_EQ(viste.size(), 2u);
    EXPECT_EQ(viste[0].titolo, "Riconosci il codice dell'embosser");
    EXPECT_EQ(viste[0].domanda, domanda);
    EXPECT_EQ(viste[0].avviso, "");
    EXPECT_EQ(viste[0].nome, domanda);
    EXPECT_TRUE(viste[0].focus);
    const std::string avviso = "\"x\" non è il numero di un punto: scrivere i numeri dei punti "
                               "da 1 a 8, per esempio 1246, 0 per la cella vuota, o non so.";
    EXPECT_EQ(viste[1].avviso, avviso);
    EXPECT_EQ(viste[1].nome, avviso + " " + domanda) << "said, and shown on a braille display";
    EXPECT_TRUE(viste[1].focus);
    EXPECT_EQ(box.mostrati[0].testo,
              "Il codice dell'embosser è due.dis: corrisponde all'unica cella indicata.");
    EXPECT_NE(box.mostrati[1].testo.find("Conservare due.dis"), std::string::npos);
    EXPECT_TRUE(finestra->isVisible());
    EXPECT_FALSE(fs::exists(ini()));
}

TEST_F(FinestraQt, TheWindowIsAnnouncedAsTheApplicationsWindowNotAsADialog) {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(finestra.get());
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->role(), QAccessible::Window);
    EXPECT_EQ(i->text(QAccessible::Name), finestra->windowTitle());
}

TEST_F(FinestraQt, EveryBoxHandsItsWholeValueToScreenReaders) {
    // Screen readers speak a value run by run of its text attributes: runs that stop short, or
    // are empty, lose characters ("29" heard as "2").
    struct Caso {
        const char* box;
        const char* valore;
    } casi[] = {{"TxtCaratteri", "29"}, {"TxtRighe", "abc"}, {"txtCopie", "1"},
                {"ComboStampanti", "Embosser è"}};
    for (const auto& k : casi) {
        QWidget* w = controllo<QWidget>(k.box);
        ASSERT_NE(w, nullptr);
        auto* e = qobject_cast<QLineEdit*>(w);
        if (auto* c = qobject_cast<QComboBox*>(w)) e = c->lineEdit();
        e->setText(QString::fromUtf8(k.valore));
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(e);
        ASSERT_NE(i, nullptr) << k.box;
        QAccessibleTextInterface* t = i->textInterface();
        ASSERT_NE(t, nullptr) << k.box;
        const int n = t->characterCount();
        EXPECT_EQ(t->text(0, n), QString::fromUtf8(k.valore)) << k.box;
        EXPECT_EQ(i->text(QAccessible::Value), QString::fromUtf8(k.valore)) << k.box;
        for (int offset = 0; offset < n; ++offset) {
            int inizio = -1, fine = -1;
            t->attributes(offset, &inizio, &fine);
            EXPECT_EQ(inizio, 0) << k.box << " at " << offset;
            EXPECT_EQ(fine, n) << k.box << " at " << offset;
        }
        EXPECT_TRUE(i->state().editable) << k.box;
    }
}

TEST_F(FinestraQt, ArrowKeysMoveFromThePrinterShown) {
    auto* combo = controllo<QComboBox>("ComboStampanti");
    auto* e = combo->lineEdit();
    // At start the box shows the default printer, the last of the list: Up goes to the one
    // before it, Down comes back and stops at the end.
    ASSERT_EQ(combo->currentText(), "Embosser");
    QTest::keyClick(e, Qt::Key_Up);
    EXPECT_EQ(e->text(), "Alfa");
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(e->text(), "Embosser");
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(e->text(), "Embosser");

    // Wherever the program sets the text to a name of the list, the arrows start there.
    finestra->impostaTesto(Controllo::ComboStampanti, "Zeta");
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(e->text(), "Alfa");

    // Any other text stays as it is, a case apart included; the current item does not move.
    for (const char* libero : {"embosser", "Nuova"}) {
        finestra->impostaTesto(Controllo::ComboStampanti, libero);
        EXPECT_EQ(finestra->testo(Controllo::ComboStampanti), libero);
        EXPECT_EQ(combo->currentIndex(), 1) << libero;
    }
    e->selectAll();
    QTest::keyClicks(e, "Emb");
    EXPECT_EQ(e->text(), "Emb") << "typing is free text";
}

TEST_F(FinestraQt, EnterAtStartAndFromAnyBoxStartsTheTable) {
    // At start the printer box's text is selected: the first Return must not be swallowed.
    for (const char* dove : {"ComboStampanti", "TxtCaratteri", "TxtRighe", "txtCopie"}) {
        box.mostrati.clear();
        box.risposte = {false};
        QWidget* w = controllo<QWidget>(dove);
        if (auto* c = qobject_cast<QComboBox*>(w)) w = c->lineEdit();
        w->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
        QTest::keyClick(w, Qt::Key_Return);
        ASSERT_EQ(box.mostrati.size(), 1u) << dove;
        EXPECT_EQ(box.mostrati[0].testo, kConferma) << dove;
    }
}

TEST_F(FinestraQt, EnterOnAnotherButtonPressesThatButton) {
    auto* carica = controllo<QPushButton>("cmdCaricaFile");
    controllo<QLineEdit>("txtCopie")->setText("0");
    carica->setFocus();
    QTest::keyClick(carica, Qt::Key_Return);
    ASSERT_EQ(box.mostrati.size(), 1u);
    EXPECT_EQ(box.mostrati[0].testo, "Il numero di copie deve essere superiore a 0.");
}

TEST_F(FinestraQt, EscDoesWhatChiudiDoes) {
    QSignalSpy scaricata(finestra.get(), &QtFormStampa::scaricata);
    controllo<QLineEdit>("TxtRighe")->setText("31");
    QTest::keyClick(controllo<QLineEdit>("TxtCaratteri"), Qt::Key_Escape);
    EXPECT_EQ(scaricata.count(), 1);
    EXPECT_FALSE(finestra->isVisible());
    ASSERT_TRUE(fs::exists(ini()));
    EXPECT_EQ(fs::current_path(), fs::path(app.path().toStdString()));
    EXPECT_TRUE(box.mostrati.empty());
}

TEST_F(FinestraQt, TheCloseBoxEndsWithoutWritingSettings) {
    QSignalSpy scaricata(finestra.get(), &QtFormStampa::scaricata);
    controllo<QLineEdit>("TxtRighe")->setText("31");
    finestra->close();
    EXPECT_EQ(scaricata.count(), 1);
    EXPECT_FALSE(finestra->isVisible());
    EXPECT_FALSE(fs::exists(ini()));
    EXPECT_TRUE(box.mostrati.empty());
}

TEST_F(FinestraQt, TheBoxesTakeValuesLongerThanQtsDefaultLimitAndChiudiWritesThemWhole) {
    const std::string lungo(40000, '7');
    for (const char* nome : {"TxtCaratteri", "TxtRighe", "txtCopie"}) {
        auto* e = controllo<QLineEdit>(nome);
        e->setText(QString::fromStdString(lungo));
        QTest::keyClicks(e, "89");
        EXPECT_EQ(e->text().size(), 40002) << nome;
    }
    auto* combo = controllo<QComboBox>("ComboStampanti");
    finestra->impostaTesto(Controllo::ComboStampanti, lungo);
    EXPECT_EQ(finestra->testo(Controllo::ComboStampanti).size(), 40000u);
    EXPECT_EQ(combo->currentText().size(), 40000);

    controllo<QPushButton>("CmdChiudi")->click();
    std::ifstream in(ini(), std::ios::binary);
    const std::string scritto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(scritto.find("Righe=" + lungo + "89\r\n"), std::string::npos);
    EXPECT_NE(scritto.find("Caratteri=" + lungo + "89\r\n"), std::string::npos);
}

TEST_F(FinestraQt, APipeOrAnEndlessDeviceIsRefusedAndTheWindowStillAnswers) {
    const fs::path fifo = fs::path(utente.path().toStdString()) / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Scadenza scadenza("Carica File on a FIFO and /dev/zero", std::chrono::seconds(10));
    for (const std::string& p : {fifo.string(), std::string("/dev/zero")}) {
        box.mostrati.clear();
        selettore.scelte = {p};
        controllo<QPushButton>("cmdCaricaFile")->click();
        ASSERT_EQ(box.mostrati.size(), 2u) << p;
        EXPECT_NE(box.mostrati[1].testo.find("non è un file ordinario"), std::string::npos) << p;
        EXPECT_EQ(box.mostrati[1].titolo, "Avviso");
        EXPECT_EQ(box.mostrati[1].icona, Icona::Avviso);
    }
    EXPECT_TRUE(spooler.chiamate.empty());
    escChiudeEntroDueSecondi();
}

TEST_F(FinestraQt, AnExceptionInACommandIsToldAndTheWindowStillAnswers) {
    // The table's copy goes to the current folder: one that exists.
    fs::current_path(utente.path().toStdString());
    spooler.allaScrittura = [](int) { throw std::bad_alloc(); };
    controllo<QPushButton>("CmdStampa")->click();
    ASSERT_EQ(box.mostrati.size(), 2u);
    EXPECT_NE(box.mostrati[1].testo.find("errore imprevisto (memoria insufficiente)"), std::string::npos);
    EXPECT_EQ(box.mostrati[1].titolo, "Avviso");
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_TRUE(spooler.lavori[0].annullato);
    EXPECT_TRUE(finestra->isVisible());
    escChiudeEntroDueSecondi();
}

TEST_F(FinestraQt, TheProgressBoxIsModalReadAloudAndEscInItStopsTheSend) {
    const fs::path file = fs::path(utente.path().toStdString()) / "testo.txt";
    // An ESC at once: classified without reading on, so the box first shows a copy.
    std::ofstream(file, std::ios::binary) << "\x1b@riga\r\n";
    selettore.scelte = {file.string()};
    controllo<QLineEdit>("txtCopie")->setText("30000");
    form->ritardoAvanzamento = std::chrono::milliseconds(0);

    std::string titolo, testo, nomeLetto, descrizione, focus, testoFocus;
    bool modale = false, chiusaDurante = true;
    int valore = -1;
    GuidaModale guida([&](QWidget* w) {
        titolo = w->windowTitle().toStdString();
        modale = w->isModal() && w->windowModality() == Qt::ApplicationModal;
        if (auto* l = w->findChild<QLabel*>("TestoAvanzamento")) testo = l->text().toStdString();
        if (auto* b = w->findChild<QProgressBar*>("BarraAvanzamento")) valore = b->value();
        if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w)) {
            nomeLetto = i->text(QAccessible::Name).toStdString();
            descrizione = i->text(QAccessible::Description).toStdString();
        }
        // The box takes the focus once the window system has shown it, which a loaded machine
        // may deliver a moment after the box is visible.
        (void)QTest::qWaitFor([&] {
            QWidget* f = QApplication::focusWidget();
            return f && w->isAncestorOf(f);
        }, 2000);
        if (QWidget* f = QApplication::focusWidget()) {
            focus = f->objectName().toStdString();
            // The text, focused, is what a screen reader says and a braille display shows.
            if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(f))
                if (QAccessibleTextInterface* t = i->textInterface())
                    testoFocus = t->text(0, t->characterCount()).toStdString();
        }
        chiusaDurante = finestra->close();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    controllo<QPushButton>("cmdCaricaFile")->click();
    ASSERT_TRUE(guida.trovata);
    EXPECT_FALSE(guida.scaduta);
    EXPECT_EQ(titolo, "Invio in corso");
    EXPECT_TRUE(modale) << "no other command may start while it is open";
    EXPECT_EQ(testo.rfind("Invio della copia ", 0), 0u) << testo;
    EXPECT_NE(testo.find(" di 30000: "), std::string::npos) << testo;
    EXPECT_GE(valore, 0);
    EXPECT_EQ(nomeLetto, "Invio in corso");
    EXPECT_EQ(descrizione, "") << "told once, as the focused text";
    EXPECT_EQ(focus, "TestoAvanzamento");
    EXPECT_EQ(testoFocus, testo);
    EXPECT_FALSE(chiusaDurante) << "the close box must wait for the running command";

    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box is gone";
    ASSERT_EQ(box.mostrati.size(), 2u);
    EXPECT_EQ(box.mostrati[1].testo.rfind("Invio annullato.\r\nCopie inviate per intero: ", 0), 0u)
        << box.mostrati[1].testo;
    EXPECT_LT(spooler.lavori.size(), 30000u);
    for (const auto& job : spooler.lavori) EXPECT_TRUE(job.terminato || job.annullato);
    escChiudeEntroDueSecondi();
}

// Where "Carica File" first opens for an installed copy: XDG's DOCUMENTS folder when it is there,
// else the home folder.
TEST(AmbienteQt, TheDocumentsFolderIsXdgsWhenItIsThereElseTheHomeFolder) {
    QTemporaryDir casa;
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", casa.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (casa.path() + "/.config").toUtf8());
    const std::string radice = casa.path().toStdString();
    fs::create_directories(radice + "/.config");
    EXPECT_EQ(cartellaDocumenti(), radice) << "no XDG folders at all";
    std::ofstream(radice + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n";
    EXPECT_EQ(cartellaDocumenti(), radice) << "named, but not there";
    fs::create_directory(radice + "/Documenti");
    EXPECT_EQ(cartellaDocumenti(), radice + "/Documenti");
    qputenv("HOME", home);
    if (config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests must not need a display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
