#include "AvvioQt.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "AvvioAnticipato.h"
#include "BrailleLouis.h"
#include "CupsSpooler.h"
#include "FormStampa.h"
#include "IstanzaQt.h"
#include "QtFormStampa.h"
#include "RigaDiComando.h"
#include "TerminaleSistema.h"

namespace velmarin {

namespace {

// Qt's own options, which QApplication takes out of argv: accepted with the window, so that
// "velmarin -platform xcb" still opens it.
const OpzioniToolkit kOpzioniQt{
    {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "geometry",
     "qwindowgeometry", "qwindowicon", "qwindowtitle", "style", "stylesheet", "session"},
    {"reverse", "nograb", "dograb", "sync"}};

void scrivi(std::FILE* f, const QString& testo) {
    std::fputs(testo.toLocal8Bit().constData(), f);
    std::fflush(f);
}

AmbienteApplicazione ambienteQt() {
    return {QCoreApplication::applicationDirPath().toStdString(),
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString(),
            cartellaDocumenti(),
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString()};
}

// Runs `azione` once, from the event loop, after the widget's first paint.
class DopoIlPrimoDisegno : public QObject {
public:
    DopoIlPrimoDisegno(QWidget* widget, std::function<void()> azione)
        : QObject(widget), azione_(std::move(azione)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() == QEvent::Paint && azione_) {
            QTimer::singleShot(0, parent(), std::exchange(azione_, nullptr));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> azione_;
};

// A command run from a terminal: no window, so no display, and no QApplication.
int daTerminale(int argc, char** argv, const RichiestaRiga& richiesta) {
    // The program's folder and the user's settings folder, as the window finds them; the
    // locale's encoding for the settings file.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Velmarin");
    int stato = kUscitaImprevisto;
    TerminaleSistema terminale;
    try {
        auto spooler = creaSpoolerCups();
        const AmbienteApplicazione ambiente = ambienteQt();
        BrailleLouis braille(BrailleLouis::FileCache(ambiente.cartellaCache));
        stato = EseguiRigaDiComando(richiesta, *spooler, ambiente, terminale, &braille);
    } catch (const std::exception& e) {
        terminale.scriviErrore(std::string("errore imprevisto (") + e.what() + ").\n");
    }
    terminale.terminaSeInterrotto();
    return stato;
}

QtMessageHandler gestoreQt = nullptr;

void passaAQt(QtMsgType tipo, const QMessageLogContext& contesto, const QString& testo) {
    if (gestoreQt)
        gestoreQt(tipo, contesto, testo);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(tipo, contesto, testo)));
}

// What the platform plugin says while it starts, held back: without a display it is English
// about plugins and connections, before a message of ours that says the same.
struct MessaggioTrattenuto {
    QtMsgType tipo;
    QByteArray categoria;
    QString testo;
};
std::vector<MessaggioTrattenuto> trattenuti;

void lasciaPassareITrattenuti() {
    for (const MessaggioTrattenuto& m : trattenuti)
        passaAQt(m.tipo, QMessageLogContext(nullptr, 0, nullptr, m.categoria.constData()), m.testo);
    trattenuti.clear();
}

// While QApplication starts, Qt's only fatal message is that no display could be opened; its
// answer would be an abort. Say it plainly and end with a status of failure instead.
void senzaSchermo(QtMsgType tipo, const QMessageLogContext& contesto, const QString& testo) {
    if (tipo != QtFatalMsg) {
        const QByteArray categoria = contesto.category ? contesto.category : "";
        if (categoria.startsWith("qt.qpa"))
            trattenuti.push_back({tipo, categoria, testo});
        else
            passaAQt(tipo, contesto, testo);
        return;
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    scrivi(stderr, "velmarin: impossibile aprire la finestra: nessuno schermo disponibile" +
                       (display.isEmpty() ? QString() : " (DISPLAY=" + display + ")") +
                       ".\nvelmarin: avviare Velmarin da una sessione grafica.\n");
    std::_Exit(1);
}

}  // namespace

std::string cartellaDocumenti() {
    const QString documenti = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return (QFileInfo(documenti).isDir() ? documenti : QDir::homePath()).toStdString();
}

void mostraFinestra(QtFormStampa& finestra, FormStampa& form,
                    const std::vector<std::string>& file) {
    finestra.show();
    if (!file.empty())
        QTimer::singleShot(0, &finestra, [&form, file] { form.CaricaFileDati(file); });
}

void riempiElencoBrailleDopoIlPrimoDisegno(QtFormStampa& finestra, FormStampa& form,
                                          Braille& braille) {
    const QPointer<QtFormStampa> viva(&finestra);
    auto cerca = [viva, &form, &braille] {
        braille.preparaElenco([viva, &form] {
            // From the tables' thread to the window's; a window already gone takes nothing.
            QMetaObject::invokeMethod(
                qApp, [viva, &form] {
                    if (viva) form.RiempiElencoBraille();
                },
                Qt::QueuedConnection);
        });
    };
    new DopoIlPrimoDisegno(&finestra, cerca);
    // A window that is never painted (started minimised, say) gets its list all the same.
    QTimer::singleShot(2000, &finestra, cerca);
}

void installaTraduzioniQt(QCoreApplication& app) {
    auto* traduttore = new QTranslator(&app);
    if (traduttore->load(QLocale(QLocale::Italian, QLocale::Italy), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(traduttore);
}

int avviaVelmarin(int argc, char** argv) {
    // Paths and names as the system gives them: UTF-8 bytes, never recoded.
    const std::vector<std::string> argomenti(argv + std::min(argc, 1), argv + argc);
    const RichiestaRiga richiesta = LeggiRigaDiComando(argomenti, kOpzioniQt);
    if (richiesta.azione != RichiestaRiga::Azione::Finestra)
        return daTerminale(argc, argv, richiesta);

    // Work that start-up will certainly wait for, begun on threads of its own so that it runs
    // while the UI thread starts Qt and builds the window; each thread is joined before what
    // depends on it (or on the way out). None touches a widget or runs a command.
    //
    // The window's first text loads the font configuration (some 90 files parsed, here ~3 ms):
    // loaded now, it is ready when Qt asks (FcInit is thread-safe, and a second call only finds
    // it loaded).
    std::jthread fontconfig([] { FcInit(); });

    gestoreQt = qInstallMessageHandler(senzaSchermo);
    QApplication app(argc, argv);
    qInstallMessageHandler(gestoreQt);
    // The window opens: what the plugin said on the way is the user's to see.
    lasciaPassareITrattenuti();
    // The screen readers' bridge connects to the session bus on the first widget that it is told
    // of, and the UI thread waits for the whole connection (on a session without a bus, for the
    // start of one: ~5 ms here). Connected now, the wait overlaps the window's construction. The
    // bridge is on the desktop platforms only.
    std::jthread bus;
    if (const QString p = QGuiApplication::platformName(); p == "xcb" || p.startsWith("wayland"))
        bus = std::jthread([] { QDBusConnection::sessionBus(); });
    // The application name places the user's settings folder. No display name: Qt would append
    // it to the caption.
    QApplication::setApplicationName("Velmarin");
    // The installed desktop entry names the window for the desktop's task list.
    QGuiApplication::setDesktopFileName("org.velmarin.Velmarin");
    installaTraduzioniQt(app);

    // Start-up and the commands tell their own failures; this is for what fails around them
    // (the print system's library, the window itself), which must not end the program unsaid.
    try {
        // The braille tables are looked for once the window is on the screen.
        const AmbienteApplicazione ambiente = ambienteQt();
        BrailleLouis braille(BrailleLouis::FileCache(ambiente.cartellaCache));
        auto spooler = creaSpoolerCups();
        IstanzaQt istanza;
        // The lock (written and synced to disk) and the print server's answer (~1 ms with two
        // queues, ~5 ms with 200) while the icon is looked up and the window built. The lock file
        // names the application, so this comes after its name is set.
        AvvioAnticipato anticipato(istanza, *spooler);
        // The installed icon, for the task list too; the lookup parses the icon theme's index
        // (~3 ms) while the questions above are asked.
        QApplication::setWindowIcon(QIcon::fromTheme("org.velmarin.Velmarin"));
        fontconfig.join();
        QtFormStampa finestra;
        if (bus.joinable()) bus.join();
        FormStampa form(finestra, *spooler, anticipato, ambiente);
        form.elencoAvvio = [&anticipato] { return anticipato.elenco(); };
        form.braille = &braille;
        finestra.collega(form);
        if (!form.Form_Load()) return 0;

        QObject::connect(&finestra, &QtFormStampa::scaricata, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        riempiElencoBrailleDopoIlPrimoDisegno(finestra, form, braille);
        mostraFinestra(finestra, form, richiesta.file);
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::warning(nullptr, QStringLiteral("Avviso"),
                             QStringLiteral("Velmarin non può continuare per un errore "
                                            "imprevisto (%1).")
                                 .arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        QMessageBox::warning(nullptr, QStringLiteral("Avviso"),
                             QStringLiteral("Velmarin non può continuare per un errore "
                                            "imprevisto."));
    }
    return 1;
}

}  // namespace velmarin
