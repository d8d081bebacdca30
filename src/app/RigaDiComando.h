// What the command line asks of Velmarin. It is read before any application object exists: the
// answer decides whether a window, and so a display, is needed at all.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace velmarin {

class RigaDiComando {
public:
    enum class Azione { Finestra, Aiuto, Versione, Errore };

    RigaDiComando();
    // argomenti[0] is the program, as in argv.
    Azione leggi(const QStringList& argomenti);

    // After Azione::Errore: what was wrong, one line in Italian.
    const QString& errore() const { return errore_; }
    // Usage and options. Its headings are Qt's and follow the translators installed when it
    // is called.
    QString aiuto() const;
    static QString versione();

private:
    QCommandLineParser parser_;
    QString errore_;
};

}  // namespace velmarin
