// Single-instance rule on Windows: a named mutex per user. The system releases it when its holder
// ends, even by a crash, so a stale lock never blocks a later start.
#pragma once

#include <string>

#include "Win32.h"

#include "Istanza.h"

namespace velmarin {

class IstanzaWin : public Istanza {
public:
    // The mutex's name; by default "Local\Velmarin-" followed by the user's SID.
    explicit IstanzaWin(std::wstring nome = nomePredefinito());
    IstanzaWin(const IstanzaWin&) = delete;
    IstanzaWin& operator=(const IstanzaWin&) = delete;
    ~IstanzaWin() override;

    EsitoIstanza acquisisci() override;
    std::string motivo() const override { return motivo_; }
    // Gives the right up (the destructor does too).
    void rilascia();

    const std::wstring& nome() const { return nome_; }
    static std::wstring nomePredefinito();

private:
    std::wstring nome_;
    HANDLE mutex_ = nullptr;
    std::string motivo_;
};

}  // namespace velmarin
