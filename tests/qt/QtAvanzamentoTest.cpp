// The Qt box of long work on its own: a bar that only says "going on" for work of unknown length
// (the wait for a printer), the text and bar changed in place, Esc, the button and the close box
// as "Annulla", and nothing left once closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <functional>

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

}  // namespace
}  // namespace velmarin
