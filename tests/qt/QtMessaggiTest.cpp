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

#include "GuidaModale.h"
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

}  // namespace
}  // namespace velmarin
