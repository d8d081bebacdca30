/*
 * Drives the file chooser through cCommonDialog and checks what comes back in ParametriApertura,
 * after a first test of the filter strings alone. A chooser test builds a request with
 * richiesta(), alters it where needed and hands it to chiedi() with a lambda. That lambda runs
 * while VBGetOpenFileName is still waiting on the dialog, so the widgets are inspected, and the
 * dialog closed, there. What the call wrote into the request is checked afterwards. Widgets are
 * found by the object names of Qt's own dialog, so the tests depend on the native one not being
 * used.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "CommonDialog.h"
#include "GuidaModale.h"
#include "QtSelettoreFile.h"

using namespace std::string_literals;

namespace velmarin {
namespace {

using test::GuidaModale;

// Each input goes through ConvertiFiltro and then FiltriQt, so the expected names hold for the two
// together. "*.*" becomes "*", which also takes names without a dot; ";" becomes a space; an empty
// pattern counts as "*". An empty description ends the list: "A|*.a||*.b" gives one filter and
// "*.b" is not reached.
TEST(FiltriQt, DescriptionShownPatternsForQt) {
    struct Caso {
        std::string lista;
        std::vector<std::string> attesi;
    };
    const std::vector<Caso> casi = {
        // The description keeps its own "(*.*)"; the last group is the one Qt reads.
        {ConvertiFiltro("Tutti i Files (*.*)|*.*"), {"Tutti i Files (*.*) (*)"}},
        {ConvertiFiltro("All (*.*)| *.*"), {"All (*.*) (*)"}},
        {ConvertiFiltro("Testi|*.txt;*.doc|Tutti|*.*"), {"Testi (*.txt *.doc)", "Tutti (*)"}},
        {ConvertiFiltro("Senza|"), {"Senza (*)"}},
        {ConvertiFiltro(""), {}},
        {ConvertiFiltro("A|*.a||*.b"), {"A (*.a)"}},
    };
    for (const auto& c : casi) EXPECT_EQ(FiltriQt(c.lista), c.attesi);
}

// A folder with a file that has a dot in its name and one that has none.
class QtSelettoreFileTest : public ::testing::Test {
protected:
    // Made anew for each test and deleted with the fixture, together with whatever a test has
    // added to it.
    QTemporaryDir cartella;
    QWidget finestra;
    QtSelettoreFile selettore;

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folder.
        ASSERT_TRUE(cartella.isValid());
        for (const char* nome : {"lettera.txt", "LEGGIMI"}) {
            QFile f(cartella.filePath(nome));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        finestra.show();
    }

    std::string percorso(const char* nome) { return cartella.filePath(nome).toStdString(); }

    // The load-file command's request, owned by the test window.
    ParametriApertura richiesta() {
        ParametriApertura p;
        p.FileMustExist = true;
        // Written with bars. After a success the same field holds just the chosen filter, with a
        // NUL between description and pattern.
        p.Filter = "Tutti i Files (*.*)|*.*";
        // Filters count from 1; -1 is what a cancelled request gives back.
        p.FilterIndex = 1;
        p.InitDir = cartella.path().toStdString() + "/";
        p.DlgTitle = "Carica File";
        // The pointer travels as an integer; TitleFolderOwnerAndExistingFilesOnly checks that it
        // arrives as the dialog's parent.
        p.Owner = reinterpret_cast<std::intptr_t>(&finestra);
        return p;
    }

    // Runs the request; `agisci` gets the open chooser and must close it.
    bool chiedi(ParametriApertura& p, std::function<void(QFileDialog*)> agisci) {
        bool eraSelettore = false;
        // Must exist before the call below, which returns only once the dialog has been closed. A
        // window of another kind is not handed to `agisci`; eraSelettore stays false and reports
        // it.
        GuidaModale guida([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            eraSelettore = d != nullptr;
            if (d) agisci(d);
        });
        cCommonDialog dialogo(selettore);
        bool r = dialogo.VBGetOpenFileName(p);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning bool does not allow.
        EXPECT_TRUE(guida.trovata) << "no chooser appeared";
        EXPECT_FALSE(guida.scaduta) << "the chooser was not closed";
        EXPECT_TRUE(eraSelettore);
        return r;
    }
};

// Replaces the text of the name field and sends Return to that field, as a user would. A full path
// and a bare name both work; the latter is taken in the dialog's current folder.
void digitaEInvio(QFileDialog* d, const std::string& testo) {
    auto* riga = d->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(riga, nullptr);
    riga->setText(QString::fromStdString(testo));
    QTest::keyClick(riga, Qt::Key_Return);
}

// The names the chooser lists in its folder, once its model has read the folder.
QStringList nomiMostrati(QFileDialog* d, const QString& atteso) {
    auto* vista = d->findChild<QListView*>("listView");
    if (!vista) return {};
    // Reads the rows afresh at each call, because the file model fills in the background and the
    // count under the root index grows meanwhile.
    auto nomi = [vista] {
        QStringList n;
        const QModelIndex radice = vista->rootIndex();
        for (int i = 0; i < vista->model()->rowCount(radice); ++i)
            n << vista->model()->index(i, 0, radice).data().toString();
        return n;
    };
    // qWaitFor keeps the event loop running, and the model needs that to deliver its rows. It
    // stops at the first sight of `atteso`, or after five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return nomi().contains(atteso); }, 5000))
        << "the chooser never listed " << atteso.toStdString();
    return nomi();
}

TEST_F(QtSelettoreFileTest, TypedPathAndEnterChooseTheFile) {
    ParametriApertura p = richiesta();
    const std::string scelto = percorso("LEGGIMI");
    ASSERT_TRUE(chiedi(p, [&](QFileDialog* d) { digitaEInvio(d, scelto); }));
    EXPECT_EQ(p.Filename, scelto);
    EXPECT_EQ(p.FileTitle, "LEGGIMI");
    EXPECT_EQ(p.FilterIndex, 1);
    // The s suffix keeps the NUL and what follows it; a plain literal would be compared only up to
    // the NUL.
    EXPECT_EQ(p.Filter, "Tutti i Files (*.*)\0*.*"s);
    EXPECT_EQ(p.flags, 0x1000);
}

// Only the name is typed, so the full path can come out only if InitDir was applied to the dialog.
TEST_F(QtSelettoreFileTest, ANameTypedInTheInitialFolderGivesItsFullPath) {
    ParametriApertura p = richiesta();
    ASSERT_TRUE(chiedi(p, [&](QFileDialog* d) { digitaEInvio(d, "lettera.txt"); }));
    EXPECT_EQ(p.Filename, percorso("lettera.txt"));
}

TEST_F(QtSelettoreFileTest, CancelAndEscGiveTheFailureValues) {
    const std::vector<std::pair<const char*, std::function<void(QFileDialog*)>>> casi = {
        {"Cancel",
         [](QFileDialog* d) {
             auto* pulsanti = d->findChild<QDialogButtonBox*>("buttonBox");
             ASSERT_NE(pulsanti, nullptr);
             pulsanti->button(QDialogButtonBox::Cancel)->click();
         }},
        {"Esc", [](QFileDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"close box", [](QFileDialog* d) { d->close(); }},
    };
    for (const auto& [nome, agisci] : casi) {
        ParametriApertura p = richiesta();
        // Filled beforehand, so that the empty Filename expected below shows the field was cleared
        // and not merely left alone.
        p.Filename = "lettera.txt";
        EXPECT_FALSE(chiedi(p, agisci)) << nome;
        EXPECT_EQ(p.Filename, "") << nome;
        EXPECT_EQ(p.FileTitle, "") << nome;
        EXPECT_EQ(p.flags, 0) << nome;
        EXPECT_EQ(p.FilterIndex, -1) << nome;
        EXPECT_EQ(p.Filter, "") << nome;
    }
}

TEST_F(QtSelettoreFileTest, TitleFolderOwnerAndExistingFilesOnly) {
    ParametriApertura p = richiesta();
    chiedi(p, [&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Carica File");
        // Canonical paths, since the temporary folder may be reached through a symbolic link and
        // InitDir carries a final slash.
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(cartella.path()).canonicalPath());
        EXPECT_EQ(d->parentWidget(), &finestra);
        EXPECT_NE(d->windowModality(), Qt::NonModal);
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        // The native dialog would have no child widgets for these tests to find.
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
        d->reject();
    });
}

TEST_F(QtSelettoreFileTest, AllFilesFilterShowsNamesWithoutADot) {
    ParametriApertura p = richiesta();
    chiedi(p, [&](QFileDialog* d) {
        auto* tipi = d->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(tipi, nullptr);
        EXPECT_EQ(tipi->currentText(), "Tutti i Files (*.*)");  // the description, as written
        const QStringList nomi = nomiMostrati(d, "lettera.txt");
        EXPECT_TRUE(nomi.contains("lettera.txt")) << nomi.join(",").toStdString();
        EXPECT_TRUE(nomi.contains("LEGGIMI")) << nomi.join(",").toStdString();
        d->reject();
    });
}

TEST_F(QtSelettoreFileTest, FilterIndexSelectsTheFilterAndComesBack) {
    struct Caso {
        std::int32_t indice;
        const char* visibile;
        bool senzaPunto;
    };
    // Index 1 selects "*.txt", which hides LEGGIMI; index 2 selects "*.*", which must show it
    // although it has no dot.
    for (const Caso& c : {Caso{1, "Testi", false}, Caso{2, "Tutti", true}}) {
        ParametriApertura p = richiesta();
        p.Filter = "Testi|*.txt|Tutti|*.*";
        p.FilterIndex = c.indice;
        ASSERT_TRUE(chiedi(p, [&](QFileDialog* d) {
            auto* tipi = d->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(tipi, nullptr);
            EXPECT_EQ(tipi->currentText(), c.visibile);
            const QStringList nomi = nomiMostrati(d, "lettera.txt");
            EXPECT_TRUE(nomi.contains("lettera.txt"));
            EXPECT_EQ(nomi.contains("LEGGIMI"), c.senzaPunto) << nomi.join(",").toStdString();
            digitaEInvio(d, percorso("lettera.txt"));
        }));
        EXPECT_EQ(p.FilterIndex, c.indice);
        // Of the two filters sent, only the chosen pair comes back.
        EXPECT_EQ(p.Filter, c.indice == 1 ? "Testi\0*.txt"s : "Tutti\0*.*"s);
    }
}

TEST_F(QtSelettoreFileTest, ALongPathIsKeptWhole) {
    QDir radice(cartella.path());
    QString sotto = QString(120, 'a') + "/" + QString(120, 'b');
    ASSERT_TRUE(radice.mkpath(sotto));
    // 120 + 1 + 120 + 1 + 64 = 306 characters below the temporary folder, while each single name
    // stays under the usual limit of 255.
    const QString lungo = radice.filePath(sotto + "/" + QString(60, 'c') + ".txt");
    QFile f(lungo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Guards the test itself: with a path of 260 characters or fewer it would prove nothing about
    // long ones.
    ASSERT_GT(lungo.size(), 260);

    ParametriApertura p = richiesta();
    ASSERT_TRUE(chiedi(p, [&](QFileDialog* d) { digitaEInvio(d, lungo.toStdString()); }));
    EXPECT_EQ(p.Filename, lungo.toStdString());
}

}  // namespace
}  // namespace velmarin
