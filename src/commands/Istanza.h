// Whether another instance of Velmarin is already running.
#pragma once

#include <string>

namespace velmarin {

enum class EsitoIstanza {
    Unica,            // this process holds the single-instance right
    GiaInEsecuzione,  // another instance holds it
    Errore,           // the right could not be claimed at all: nobody can tell (motivo())
};

class Istanza {
public:
    virtual ~Istanza() = default;
    // Claims the single-instance right for this process.
    virtual EsitoIstanza acquisisci() = 0;
    // After Errore: what could not be made and why, as an Italian sentence for the user.
    virtual std::string motivo() const { return {}; }
};

}  // namespace velmarin
