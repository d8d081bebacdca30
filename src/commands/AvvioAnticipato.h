// The two questions of start-up that need no window, asked on a thread of their own while the
// window is being built: first the single-instance right, then, unless another instance holds
// it, the printer list with the default. Form_Load takes the answers at its own steps, in its
// own order; the thread runs no command and touches no window.
#pragma once

#include <future>
#include <string>
#include <thread>

#include "Istanza.h"
#include "Spooler.h"

namespace velmarin {

class AvvioAnticipato final : public Istanza {
public:
    // Starts asking. Until the answers are taken (or this object goes), istanza and spooler
    // belong to the thread: nothing else may use them in the meantime.
    AvvioAnticipato(Istanza& istanza, Spooler& spooler);
    // Waits for the thread: it never outlives the objects it uses.
    ~AvvioAnticipato() override;
    AvvioAnticipato(const AvvioAnticipato&) = delete;
    AvvioAnticipato& operator=(const AvvioAnticipato&) = delete;

    // The first call gives the thread's claim, waiting for it; a later one claims again through
    // the real instance rule. What the claim threw is thrown here.
    EsitoIstanza acquisisci() override;
    std::string motivo() const override;
    // The thread's printer list and default, waiting for them: empty when another instance
    // holds the right. What the spooler threw is thrown here.
    ElencoStampanti elenco();

private:
    Istanza& istanza_;
    std::promise<EsitoIstanza> esitoPromesso_;
    std::promise<ElencoStampanti> elencoPromesso_;
    std::shared_future<EsitoIstanza> esito_ = esitoPromesso_.get_future().share();
    std::shared_future<ElencoStampanti> elenco_ = elencoPromesso_.get_future().share();
    bool esitoPreso_ = false;
    std::thread filo_;
};

}  // namespace velmarin
