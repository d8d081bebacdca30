#include "AvvioQt.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "AvvioAnticipato.h"
#include "CupsSpooler.h"
#include "FormStampa.h"
#include "IstanzaQt.h"
#include "QtFormStampa.h"
#include "RigaDiComando.h"

namespace velmarin {

namespace {

void scrivi(std::FILE* f, const QString& testo) {
    std::fputs(testo.toLocal8Bit().constData(), f);
    std::fflush(f);
}

QtMessageHandler gestoreQt = nullptr;

// While QApplication starts, Qt's only fatal message is that no display could be opened; its
// answer would be an abort. Say it plainly and end with a status of failure instead.
void senzaSchermo(QtMsgType tipo, const QMessageLogContext& contesto, const QString& testo) {
    if (tipo != QtFatalMsg) {
        if (gestoreQt)
            gestoreQt(tipo, contesto, testo);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(tipo, contesto, testo)));
        return;
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    scrivi(stderr, "velmarin: impossibile aprire la finestra: nessuno schermo disponibile" +
                       (display.isEmpty() ? QString() : " (DISPLAY=" + display + ")") +
                       ".\nAvviare Velmarin da una sessione grafica.\n");
    std::_Exit(1);
}

}  // namespace

void installaTraduzioniQt(QCoreApplication& app) {
    auto* traduttore = new QTranslator(&app);
    if (traduttore->load(QLocale(QLocale::Italian, QLocale::Italy), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(traduttore);
}

int avviaVelmarin(int argc, char** argv) {
    QStringList argomenti;
    for (int i = 0; i < argc; ++i) argomenti << QString::fromLocal8Bit(argv[i]);
    RigaDiComando riga;
    switch (riga.leggi(argomenti)) {
    case RigaDiComando::Azione::Aiuto: {
        // An application object only for the help's name of the program and Qt's headings.
        QCoreApplication app(argc, argv);
        installaTraduzioniQt(app);
        scrivi(stdout, riga.aiuto());
        return 0;
    }
    case RigaDiComando::Azione::Versione:
        scrivi(stdout, RigaDiComando::versione() + "\n");
        return 0;
    case RigaDiComando::Azione::Errore:
        scrivi(stderr, "velmarin: " + riga.errore() + "\nVedere: velmarin --help\n");
        return 2;
    case RigaDiComando::Azione::Finestra:
        break;
    }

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
        FormStampa form(
            finestra, *spooler, anticipato,
            {QCoreApplication::applicationDirPath().toStdString(),
             QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString()});
        form.elencoAvvio = [&anticipato] { return anticipato.elenco(); };
        finestra.collega(form);
        if (!form.Form_Load()) return 0;

        QObject::connect(&finestra, &QtFormStampa::scaricata, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        finestra.show();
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
