#include "AvvioQt.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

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
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString()};
}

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
        stato = EseguiRigaDiComando(richiesta, *spooler, ambienteQt(), terminale);
    } catch (const std::exception& e) {
        terminale.scriviErrore(std::string("velmarin: errore imprevisto (") + e.what() + ").\n");
    }
    terminale.terminaSeInterrotto();
    return stato;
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

void mostraFinestra(QtFormStampa& finestra, FormStampa& form,
                    const std::vector<std::string>& file) {
    finestra.show();
    if (!file.empty())
        QTimer::singleShot(0, &finestra, [&form, file] { form.CaricaFileDati(file); });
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

    gestoreQt = qInstallMessageHandler(senzaSchermo);
    QApplication app(argc, argv);
    qInstallMessageHandler(gestoreQt);
    // The application name places the user's settings folder. No display name: Qt would append
    // it to the caption.
    QApplication::setApplicationName("Velmarin");
    // The installed desktop entry and icon name the window for the desktop's task list.
    QGuiApplication::setDesktopFileName("org.velmarin.Velmarin");
    QApplication::setWindowIcon(QIcon::fromTheme("org.velmarin.Velmarin"));
    installaTraduzioniQt(app);

    // Start-up and the commands tell their own failures; this is for what fails around them
    // (the print system's library, the window itself), which must not end the program unsaid.
    try {
        auto spooler = creaSpoolerCups();
        IstanzaQt istanza;
        QtFormStampa finestra;
        FormStampa form(finestra, *spooler, istanza, ambienteQt());
        finestra.collega(form);
        if (!form.Form_Load()) return 0;

        QObject::connect(&finestra, &QtFormStampa::scaricata, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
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
