#include "IstanzaQt.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmarin {

IstanzaQt::IstanzaQt(QString percorso) : percorso_(std::move(percorso)) {}

QString IstanzaQt::percorsoPredefinito() {
    QString cartella = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (cartella.isEmpty()) cartella = QDir::tempPath();
    return cartella + "/velmarin.lock";
}

EsitoIstanza IstanzaQt::acquisisci() {
    if (lock_ && lock_->isLocked()) return EsitoIstanza::Unica;
    lock_ = std::make_unique<QLockFile>(percorso_);
    // No stale-by-age rule: a running instance keeps its lock however long it runs. A lock whose
    // process has died is stale all the same, so a crash never blocks later starts.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return EsitoIstanza::Unica;
    if (lock_->error() == QLockFile::LockFailedError) return EsitoIstanza::GiaInEsecuzione;

    // The lock could not even be made: that is no sign of another instance.
    const QFileInfo cartella(QFileInfo(percorso_).absolutePath());
    const char* perche = lock_->error() == QLockFile::PermissionError ? "accesso negato"
                         : !cartella.exists() ? "la cartella non esiste"
                         : !cartella.isDir()  ? "al posto della cartella c'è un file"
                                              : "errore del file system";
    motivo_ = "Impossibile creare il file di blocco " +
              QDir::toNativeSeparators(percorso_).toStdString() + " (" + perche + ").";
    return EsitoIstanza::Errore;
}

}  // namespace velmarin
