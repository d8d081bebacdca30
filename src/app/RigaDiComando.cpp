#include "RigaDiComando.h"

#include "Versione.h"

namespace velmarin {

namespace {

// Qt's own options, which QApplication takes out of argv after this reading: accepted here so
// that "velmarin -platform xcb" still opens the window.
constexpr const char* kOpzioniQtConValore[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "display", "geometry",
    "qwindowgeometry", "qwindowicon", "qwindowtitle", "style", "stylesheet", "session"};
constexpr const char* kOpzioniQtSenzaValore[] = {"reverse", "nograb", "dograb", "sync"};

}  // namespace

RigaDiComando::RigaDiComando() {
    parser_.setApplicationDescription(
        "Stampa la tabella di calibrazione dei caratteri 32-255 e invia file\n"
        "a un embosser braille installato come stampante.");
    // Qt's options are single-dash words ("-platform"), not bundles of letters.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.addOption({{"h", "help"}, "Mostra questo aiuto ed esce."});
    parser_.addOption({{"v", "version"}, "Mostra la versione ed esce."});
    for (const char* nome : kOpzioniQtConValore) {
        QCommandLineOption o(nome, {}, "valore");
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser_.addOption(o);
    }
    for (const char* nome : kOpzioniQtSenzaValore) {
        QCommandLineOption o(nome);
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser_.addOption(o);
    }
}

RigaDiComando::Azione RigaDiComando::leggi(const QStringList& argomenti) {
    errore_.clear();
    if (!parser_.parse(argomenti)) {
        if (!parser_.unknownOptionNames().isEmpty()) {
            // The option as it was typed, dashes included.
            const QString nome = parser_.unknownOptionNames().constFirst();
            QString scritta = nome;
            for (const QString& a : argomenti.mid(1)) {
                const QString opzione = a.section('=', 0, 0);
                qsizetype trattini = 0;
                while (trattini < opzione.size() && opzione[trattini] == '-') ++trattini;
                if (trattini > 0 && opzione.mid(trattini) == nome) {
                    scritta = opzione;
                    break;
                }
            }
            errore_ = "opzione sconosciuta: " + scritta;
        } else
            errore_ = "opzione non valida: " + parser_.errorText();
        return Azione::Errore;
    }
    if (parser_.isSet("help")) return Azione::Aiuto;
    if (parser_.isSet("version")) return Azione::Versione;
    if (!parser_.positionalArguments().isEmpty()) {
        errore_ = "argomento inatteso: " + parser_.positionalArguments().constFirst();
        return Azione::Errore;
    }
    return Azione::Finestra;
}

QString RigaDiComando::aiuto() const { return parser_.helpText(); }

QString RigaDiComando::versione() {
    return QStringLiteral("%1 %2.%3.%4")
        .arg(versione::kNomeProdotto)
        .arg(versione::kMajor)
        .arg(versione::kMinor)
        .arg(versione::kRevision);
}

}  // namespace velmarin
