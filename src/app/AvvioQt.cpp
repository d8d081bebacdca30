#include "AvvioQt.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTranslator>
#include <exception>

#include "CupsSpooler.h"
#include "FormStampa.h"
#include "IstanzaQt.h"
#include "QtFormStampa.h"

namespace velmarin {

void installaTraduzioniQt(QApplication& app) {
    auto* traduttore = new QTranslator(&app);
    if (traduttore->load(QLocale(QLocale::Italian, QLocale::Italy), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(traduttore);
}

int avviaVelmarin(int argc, char** argv) {
    QApplication app(argc, argv);
    // The application name places the user's settings folder. No display name: Qt would append
    // it to the caption.
    QApplication::setApplicationName("Velmarin");
    installaTraduzioniQt(app);

    // Start-up and the commands tell their own failures; this is for what fails around them
    // (the print system's library, the window itself), which must not end the program unsaid.
    try {
        auto spooler = creaSpoolerCups();
        IstanzaQt istanza;
        QtFormStampa finestra;
        FormStampa form(
            finestra, *spooler, istanza,
            {QCoreApplication::applicationDirPath().toStdString(),
             QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString()});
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
