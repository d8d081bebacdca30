#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <functional>

#include "AccessibilitaQt.h"
#include "GuidaModale.h"
#include "Guida.h"
#include "QtMessaggi.h"

namespace velmarin {
namespace {

using test::GuidaModale;

const std::string kConferma =
    "Assicurarsi che la stampante sia accesa.\r\nPremere Invio per iniziare, Esc per annullare.";

struct Risposta {
    const char* nome;
    std::function<void(QMessageBox*)> rispondi;
    bool attesa;
};

class QtMessaggiTest : public ::testing::Test {
protected:
    QWidget finestra;
    QtMessaggi messaggi{&finestra};

    void SetUp() override { finestra.show(); }

    // Shows a box, runs `ispeziona` on it while it is open, then `rispondi`; returns the answer.
    bool mostraERispondi(const std::string& testo, const std::string& titolo, Pulsanti pulsanti,
                         Icona icona, std::function<void(QMessageBox*)> rispondi,
                         std::function<void(QMessageBox*)> ispeziona = {}) {
        bool eraBox = false;
        GuidaModale guida([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            eraBox = box != nullptr;
            if (!box) return;
            if (ispeziona) ispeziona(box);
            rispondi(box);
        });
        bool r = messaggi.mostra(testo, titolo, pulsanti, icona);
        EXPECT_TRUE(guida.trovata) << "no modal box appeared";
        EXPECT_FALSE(guida.scaduta) << "the box was not answered";
        EXPECT_TRUE(eraBox);
        return r;
    }
};

TEST_F(QtMessaggiTest, OnlyOkAnswersTrue) {
    const std::vector<Risposta> casi = {
        {"OK", [](QMessageBox* b) { b->button(QMessageBox::Ok)->click(); }, true},
        {"Enter", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, true},
        {"Cancel", [](QMessageBox* b) { b->button(QMessageBox::Cancel)->click(); }, false},
        {"Esc", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
        {"close box", [](QMessageBox* b) { b->close(); }, false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(mostraERispondi(kConferma, "Avviso", Pulsanti::OkAnnulla, Icona::Nessuna,
                                  c.rispondi),
                  c.attesa)
            << c.nome;
}

TEST_F(QtMessaggiTest, ConfirmationBoxShowsTitleTextButtonsAndNoIcon) {
    mostraERispondi(kConferma, "Avviso", Pulsanti::OkAnnulla, Icona::Nessuna,
                    [](QMessageBox* b) { b->reject(); },
                    [this](QMessageBox* b) {
                        EXPECT_EQ(b->windowTitle(), "Avviso");
                        EXPECT_EQ(b->text(),
                                  "Assicurarsi che la stampante sia accesa.\nPremere Invio per "
                                  "iniziare, Esc per annullare.");
                        EXPECT_EQ(b->textFormat(), Qt::PlainText);
                        EXPECT_EQ(b->icon(), QMessageBox::NoIcon);
                        EXPECT_EQ(b->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
                        EXPECT_EQ(b->defaultButton(), b->button(QMessageBox::Ok));
                        EXPECT_EQ(b->escapeButton(), b->button(QMessageBox::Cancel));
                        EXPECT_EQ(b->parentWidget(), &finestra);
                        EXPECT_NE(b->windowModality(), Qt::NonModal);
                    });
}

TEST_F(QtMessaggiTest, WarningBoxWithOkAlone) {
    const std::string testo = "Il numero di copie deve essere superiore a 0.";
    bool r = mostraERispondi(testo, "Avviso", Pulsanti::Ok, Icona::Avviso,
                             [](QMessageBox* b) { b->button(QMessageBox::Ok)->click(); },
                             [&](QMessageBox* b) {
                                 EXPECT_EQ(b->text().toStdString(), testo);
                                 EXPECT_EQ(b->icon(), QMessageBox::Warning);
                                 EXPECT_EQ(b->standardButtons(), QMessageBox::Ok);
                             });
    EXPECT_TRUE(r);
}

TEST_F(QtMessaggiTest, TitleAndTextReachTheBoxExactly) {
    // Accents, and a "<" that must not be taken for markup.
    const std::string titolo = "Velmarin \xC3\xA8 pronto";
    const std::string testo = "Pagine: 3\r\nGruppi <per riga>: 4 \xE2\x80\x94 fine";
    mostraERispondi(testo, titolo, Pulsanti::Ok, Icona::Nessuna,
                    [](QMessageBox* b) { b->accept(); },
                    [&](QMessageBox* b) {
                        EXPECT_EQ(b->windowTitle().toStdString(), titolo);
                        EXPECT_EQ(b->text().toStdString(),
                                  "Pagine: 3\nGruppi <per riga>: 4 \xE2\x80\x94 fine");
                    });
}

TEST_F(QtMessaggiTest, ScreenReaderReadsTheText) {
    mostraERispondi(kConferma, "Avviso", Pulsanti::OkAnnulla, Icona::Nessuna,
                    [](QMessageBox* b) { b->reject(); },
                    [](QMessageBox* b) {
                        auto* etichetta = b->findChild<QLabel*>("qt_msgbox_label");
                        ASSERT_NE(etichetta, nullptr);
                        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(etichetta);
                        ASSERT_NE(a, nullptr);
                        EXPECT_EQ(a->text(QAccessible::Name),
                                  "Assicurarsi che la stampante sia accesa.\nPremere Invio per "
                                  "iniziare, Esc per annullare.");
                        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(b);
                        ASSERT_NE(box, nullptr);
                        EXPECT_EQ(box->role(), QAccessible::AlertMessage);
                        EXPECT_EQ(box->text(QAccessible::Name), "Avviso");
                    });
}

TEST_F(QtMessaggiTest, StandardButtonsReadInItalian) {
    const QString cartella = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QTranslator traduttore;
    if (!traduttore.load(QLocale(QLocale::Italian), "qtbase", "_", cartella))
        GTEST_SKIP() << "qtbase_it.qm not found in " << cartella.toStdString()
                     << " (Debian package qt6-translations-l10n)";
    QCoreApplication::installTranslator(&traduttore);
    mostraERispondi(kConferma, "Avviso", Pulsanti::OkAnnulla, Icona::Nessuna,
                    [](QMessageBox* b) { b->reject(); },
                    [](QMessageBox* b) {
                        EXPECT_EQ(b->button(QMessageBox::Ok)->text(), "OK");
                        EXPECT_EQ(b->button(QMessageBox::Cancel)->text(), "Annulla");
                    });
    QCoreApplication::removeTranslator(&traduttore);
}

// What a braille display shows of a box: Orca shows the focused object, so the text has the focus
// when the box opens, as a read-only text with no name whose line at the caret is the whole text,
// the caret at its start (where the display opens).
struct TestoBox {
    bool aFuoco = false;
    QAccessible::Role ruolo = QAccessible::NoRole;
    bool solaLettura = false;
    QString nome;
    int cursore = -1;
    QString riga;  // the line at the caret, as Orca reads it for the braille line
    int inizioRiga = -1;
    int fineRiga = -1;
    int caratteri = -1;
};

TestoBox testoDelBox(QMessageBox* b) {
    TestoBox t;
    auto* etichetta = b->findChild<QLabel*>("qt_msgbox_label");
    if (!etichetta) return t;
    // The box takes the focus once the window system has shown it.
    (void)QTest::qWaitFor([&] { return etichetta->hasFocus(); }, 2000);
    t.aFuoco = etichetta->hasFocus();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(etichetta);
    if (!a) return t;
    t.ruolo = a->role();
    t.solaLettura = a->state().readOnly && a->state().focusable && !a->state().editable;
    t.nome = a->text(QAccessible::Name);
    if (QAccessibleTextInterface* testo = a->textInterface()) {
        t.cursore = testo->cursorPosition();
        t.riga = testo->textAtOffset(t.cursore, QAccessible::LineBoundary, &t.inizioRiga,
                                     &t.fineRiga);
        t.caratteri = testo->characterCount();
    }
    return t;
}

class TestoInBraille : public QtMessaggiTest {
protected:
    void SetUp() override {
        installaAccessibilitaQt();
        QtMessaggiTest::SetUp();
    }
};

TEST_F(TestoInBraille, TheTextHasTheFocusAsAReadOnlyTextWhoseLineIsTheWholeText) {
    for (const auto& [titolo, pulsanti, icona] :
         {std::tuple{"Avviso", Pulsanti::OkAnnulla, Icona::Nessuna},
          std::tuple{"Avviso", Pulsanti::Ok, Icona::Avviso},
          std::tuple{"Riepilogo:", Pulsanti::Ok, Icona::Nessuna}}) {
        TestoBox t;
        mostraERispondi(kConferma, titolo, pulsanti, icona, [](QMessageBox* b) { b->reject(); },
                        [&](QMessageBox* b) { t = testoDelBox(b); });
        EXPECT_TRUE(t.aFuoco) << titolo;
        EXPECT_EQ(t.ruolo, QAccessible::EditableText) << titolo;
        EXPECT_TRUE(t.solaLettura) << titolo;
        // Orca would show and speak the name beside the line (the text twice), and show the name
        // before the caret (the display opened on the text's end).
        EXPECT_EQ(t.nome, "") << titolo;
        EXPECT_EQ(t.cursore, 0) << titolo;
        EXPECT_EQ(t.riga,
                  "Assicurarsi che la stampante sia accesa.\nPremere Invio per iniziare, Esc per "
                  "annullare.");
        EXPECT_EQ(t.inizioRiga, 0) << titolo;
        EXPECT_EQ(t.fineRiga, t.caratteri) << titolo;
    }
}

// A long summary and the help: no line of the text is missing from what the display reads.
TEST_F(TestoInBraille, ALongSummaryAndTheHelpAreReadWholeOnTheLine) {
    std::string riepilogo;
    for (int i = 1; i <= 10; ++i)
        riepilogo += (i > 1 ? "\r\n" : "") + std::string("Riga ") + std::to_string(i) +
                     " del riepilogo: il file Lettera " + std::to_string(i) +
                     ".txt è stato inviato.";
    const std::string guida =
        TestoGuida({"/home/utente/Documenti", "/opt/velmarin/Velmarin.ini", "/opt/velmarin/"});
    for (const auto& [testo, titolo] : {std::pair{riepilogo, "Riepilogo:"},
                                        std::pair{guida, kTitoloGuida}}) {
        TestoBox t;
        mostraERispondi(testo, titolo, Pulsanti::Ok, Icona::Nessuna,
                        [](QMessageBox* b) { b->accept(); },
                        [&](QMessageBox* b) { t = testoDelBox(b); });
        const QStringList righe = QString::fromStdString(testo).split(QStringLiteral("\r\n"));
        ASSERT_GE(righe.size(), 10) << titolo;
        EXPECT_TRUE(t.aFuoco) << titolo;
        EXPECT_EQ(t.riga.split(QLatin1Char('\n')), righe) << titolo;
    }
}

TEST_F(TestoInBraille, EnterAndEscFromTheFocusedTextAnswerAsFromTheBox) {
    const std::vector<std::tuple<const char*, Pulsanti, Qt::Key, bool>> casi = {
        {"Enter, OK and Cancel", Pulsanti::OkAnnulla, Qt::Key_Return, true},
        {"Enter on the keypad", Pulsanti::OkAnnulla, Qt::Key_Enter, true},
        {"Esc, OK and Cancel", Pulsanti::OkAnnulla, Qt::Key_Escape, false},
        {"Enter, OK alone", Pulsanti::Ok, Qt::Key_Return, true},
    };
    for (const auto& [nome, pulsanti, tasto, atteso] : casi) {
        bool eraAlTesto = false;
        EXPECT_EQ(mostraERispondi(kConferma, "Avviso", pulsanti, Icona::Nessuna,
                                  [&, tasto = tasto](QMessageBox* b) {
                                      eraAlTesto = testoDelBox(b).aFuoco;
                                      QTest::keyClick(QApplication::focusWidget(), tasto);
                                  }),
                  atteso)
            << nome;
        EXPECT_TRUE(eraAlTesto) << nome;
    }
}

TEST_F(TestoInBraille, TabGoesOnFromTheTextToTheButtons) {
    QString primo, secondo;
    mostraERispondi(kConferma, "Avviso", Pulsanti::OkAnnulla, Icona::Nessuna,
                    [](QMessageBox* b) { b->reject(); },
                    [&](QMessageBox* b) {
                        (void)testoDelBox(b);
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                        if (auto* p = qobject_cast<QPushButton*>(QApplication::focusWidget()))
                            primo = p->text();
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                        if (auto* p = qobject_cast<QPushButton*>(QApplication::focusWidget()))
                            secondo = p->text();
                    });
    EXPECT_FALSE(primo.isEmpty()) << "Tab reaches a button";
    EXPECT_FALSE(secondo.isEmpty()) << "and the other one";
    EXPECT_NE(primo, secondo);
}

}  // namespace
}  // namespace velmarin
