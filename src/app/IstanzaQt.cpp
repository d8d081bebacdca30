#include "IstanzaQt.h"

#include <QDir>
#include <QStandardPaths>

namespace velmarin {

IstanzaQt::IstanzaQt(QString percorso) : percorso_(std::move(percorso)) {}

QString IstanzaQt::percorsoPredefinito() {
    QString cartella = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (cartella.isEmpty()) cartella = QDir::tempPath();
    return cartella + "/velmarin.lock";
}

bool IstanzaQt::acquisisci() {
    if (lock_ && lock_->isLocked()) return true;
    lock_ = std::make_unique<QLockFile>(percorso_);
    // No stale-by-age rule: a running instance keeps its lock however long it runs. A lock whose
    // process has died is stale all the same, so a crash never blocks later starts.
    lock_->setStaleLockTime(0);
    return lock_->tryLock(0);
}

}  // namespace velmarin
