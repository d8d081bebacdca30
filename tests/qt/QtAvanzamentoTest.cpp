// The Qt box of long work on its own: a bar that only says "going on" for work of unknown length
// (the wait for a printer), the text and bar changed in place, Esc, the button and the close box
// as "Annulla", and nothing left once closed.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "AccessibilitaQt.h"
#include "QtAvanzamento.h"

namespace velmarin {
namespace {

struct QtAvanzamentoTest : ::testing::Test {
    QWidget finestra;
    QtAvanzamento avanzamento{&finestra};
    void SetUp() override { finestra.show(); }
    QDialog* box() { return finestra.findChild<QDialog*>("Avanzamento"); }
    QProgressBar* barra() { return box()->findChild<QProgressBar*>("BarraAvanzamento"); }
    std::string testo() {
        return box()->findChild<QLabel*>("TestoAvanzamento")->text().toStdString();
    }
};

TEST_F(QtAvanzamentoTest, AnUnknownLengthThenAKnownOneChangedInPlace) {
    avanzamento.apri("In attesa", "In attesa della stampante.", -1);
    ASSERT_NE(box(), nullptr);
    EXPECT_TRUE(box()->isVisible());
    EXPECT_EQ(box()->windowTitle(), "In attesa");
    EXPECT_EQ(barra()->maximum(), 0) << "a bar that only shows that something goes on";
    EXPECT_EQ(testo(), "In attesa della stampante.");
    avanzamento.aggiorna("Metà.", 50);
    EXPECT_EQ(barra()->maximum(), 100);
    EXPECT_EQ(barra()->value(), 50);
    EXPECT_EQ(testo(), "Metà.");
    EXPECT_FALSE(avanzamento.annullato());
    avanzamento.chiudi();
    EXPECT_EQ(box(), nullptr);
    EXPECT_FALSE(avanzamento.annullato()) << "no box, nothing to stop";
}

TEST_F(QtAvanzamentoTest, EscTheButtonAndTheCloseBoxAllMeanAnnulla) {
    const std::function<void(QDialog*)> modi[] = {
        [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](QDialog* d) { d->findChild<QPushButton*>("Annulla")->click(); },
        [](QDialog* d) { d->close(); },
    };
    for (const auto& annulla : modi) {
        avanzamento.apri("Invio in corso", "Invio della copia 1 di 2: 0% del file.", 0);
        ASSERT_NE(box(), nullptr);
        annulla(box());
        QTest::qWait(30);
        EXPECT_TRUE(avanzamento.annullato());
        EXPECT_TRUE(box()->isVisible()) << "the box stays until the work has stopped";
        EXPECT_EQ(testo(), "Annullamento in corso...");
        avanzamento.aggiorna("Invio della copia 2 di 2: 0% del file.", 50);
        EXPECT_EQ(testo(), "Annullamento in corso...") << "no progress told once stopping";
        avanzamento.chiudi();
        EXPECT_EQ(box(), nullptr);
    }
}

// Whatever the text, it is shown whole: the box grows to its lines, and shrinks back.
TEST_F(QtAvanzamentoTest, TheBoxFitsItsWholeTextWheneverItChanges) {
    const std::string testi[] = {
        "Invio della copia 1 di 2: 0% del file.",
        "In attesa che la stampante Laser confermi di aver ricevuto il lavoro. Annulla smette di "
        "attendere: il lavoro resta in coda.",
        // A long name has no space to wrap at: the box widens to it.
        "In attesa che la stampante Embosser_Index_Everest_D_V5_Biblioteca_Centrale_Piano_2 "
        "confermi di aver ricevuto i lavori. Annulla smette di attendere: i lavori restano in "
        "coda. Il riepilogo dirà quali lavori sono ancora in attesa e perché, stampante per "
        "stampante, quando l'attesa sarà finita.",
        "Invio della copia 2 di 2: 50% del file.",
    };
    avanzamento.apri("Invio in corso", testi[0], 0);
    int altezzaBreve = 0;
    for (const std::string& t : testi) {
        avanzamento.aggiorna(t, 10);
        QTest::qWait(30);
        auto* l = box()->findChild<QLabel*>("TestoAvanzamento");
        const QRect dentro = l->contentsRect();
        const QRect serve = l->fontMetrics().boundingRect(
            QRect(0, 0, dentro.width(), 1 << 20), Qt::TextWordWrap, QString::fromStdString(t));
        EXPECT_GE(dentro.height(), serve.height()) << t;
        EXPECT_LE(serve.width(), dentro.width()) << t;
        // The bar and the button below the text, inside the box.
        const QRect barra = this->barra()->geometry();
        const QRect annulla = box()->findChild<QPushButton*>("Annulla")->geometry();
        EXPECT_LE(l->geometry().bottom(), barra.top()) << t;
        EXPECT_LE(barra.bottom(), annulla.top()) << t;
        EXPECT_TRUE(box()->rect().contains(annulla)) << t;
        if (altezzaBreve == 0) altezzaBreve = box()->height();
    }
    EXPECT_EQ(box()->height(), altezzaBreve) << "one line again, as high as at first";
    avanzamento.chiudi();
}

// The text has the focus, as a read-only text holding the text with the caret at its start, which
// a braille display shows; a new text is told no more often than a listener can follow, as news
// of a new value, and handed out once that news is read; the answer to Annulla at once. Esc from
// the text, and Enter (the default button's), still mean Annulla.
TEST_F(QtAvanzamentoTest, TheTextIsFocusedAndToldAsItChangesAtAPaceAListenerFollows) {
    installaAccessibilitaQt();
    for (const int tasto : {Qt::Key_Escape, Qt::Key_Return}) {
        avanzamento.apri("Invio in corso", "Invio della copia 1 di 2: 0% del file.", 0);
        ASSERT_NE(box(), nullptr);
        auto* etichetta = box()->findChild<QLabel*>("TestoAvanzamento");
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == etichetta; }, 5000))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "no focus");
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(etichetta);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->textInterface(), nullptr);
        ASSERT_NE(a->valueInterface(), nullptr);
        // What a screen reader reads of the text, as Orca does: the line at the caret.
        auto testoLetto = [&] {
            int inizio = -1, fine = -1;
            const QString riga = a->textInterface()->textAtOffset(
                a->textInterface()->cursorPosition(), QAccessible::LineBoundary, &inizio, &fine);
            EXPECT_EQ(inizio, 0);
            EXPECT_EQ(fine, a->textInterface()->characterCount());
            return riga.toStdString();
        };
        // And on the news of a new text: the value, then the text.
        auto notiziaLetta = [&] {
            (void)a->valueInterface()->currentValue();
            return testoLetto();
        };
        EXPECT_EQ(a->role(), QAccessible::EditableText);
        EXPECT_TRUE(a->state().readOnly);
        EXPECT_EQ(a->text(QAccessible::Name), "") << "the text is told once, as the text";
        EXPECT_EQ(a->textInterface()->cursorPosition(), 0) << "the display opens at the start";
        EXPECT_EQ(testoLetto(), "Invio della copia 1 di 2: 0% del file.");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(box())->text(QAccessible::Description), "")
            << "the text is told once, by the focused text";
        const QVariant primo = a->valueInterface()->currentValue();

        avanzamento.aggiorna("Invio della copia 1 di 2: 10% del file.", 10);
        avanzamento.aggiorna("Invio della copia 1 di 2: 20% del file.", 20);
        EXPECT_EQ(testo(), "Invio della copia 1 di 2: 20% del file.") << "shown at once";
        EXPECT_EQ(notiziaLetta(), "Invio della copia 1 di 2: 0% del file.") << "not told at once";
        EXPECT_EQ(a->valueInterface()->currentValue(), primo);
        // The latest one is told in time, with no further change to bring it.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            (void)avanzamento.annullato();
            return notiziaLetta() == "Invio della copia 1 di 2: 20% del file.";
        }, 15000)) << testoLetto();
        EXPECT_NE(a->valueInterface()->currentValue(), primo) << "news of a new text";

        QTest::keyClick(etichetta, Qt::Key(tasto));
        EXPECT_TRUE(avanzamento.annullato()) << tasto;
        // Until its news is read, a screen reader that reads the focus again still gets the text
        // before: it would speak the new one twice, once for the focus and once for the news.
        EXPECT_EQ(testoLetto(), "Invio della copia 1 di 2: 20% del file.");
        EXPECT_EQ(notiziaLetta(), "Annullamento in corso...") << "told at once";
        EXPECT_EQ(testoLetto(), "Annullamento in corso...");
        avanzamento.chiudi();
    }
}

// The bar's value is the one given with the text, whatever came before.
TEST_F(QtAvanzamentoTest, TheBarShowsTheValueGivenWithTheText) {
    avanzamento.apri("Invio in corso", "Invio della copia 1 di 3: 80% del file.", 80);
    EXPECT_EQ(barra()->value(), 80);
    avanzamento.aggiorna("Invio della copia 2 di 3: 0% del file.", 0);
    EXPECT_EQ(barra()->value(), 0);
    avanzamento.aggiorna("Invio della copia 2 di 3: 140% del file.", 140);
    EXPECT_EQ(barra()->value(), 100);
    avanzamento.chiudi();
}

}  // namespace
}  // namespace velmarin
