// Single-instance rule over a lock file in the user's runtime folder.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

#include "Istanza.h"

namespace velmarin {

class IstanzaQt : public Istanza {
public:
    // The lock file's path; by default velmarin.lock in the user's runtime folder.
    explicit IstanzaQt(QString percorso = percorsoPredefinito());
    EsitoIstanza acquisisci() override;
    std::string motivo() const override { return motivo_; }

    static QString percorsoPredefinito();

private:
    QString percorso_;
    std::unique_ptr<QLockFile> lock_;
    std::string motivo_;
};

}  // namespace velmarin
