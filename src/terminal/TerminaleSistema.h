// The terminal of the real process: its standard streams, the confirmation read from the keyboard
// (or from whatever standard input is), and Ctrl+C, which only asks the work to stop: the job
// being built is withdrawn before the process ends.
#pragma once

#include <string>

#include "FinestraTerminale.h"

namespace velmarin {

class TerminaleSistema : public Terminale {
public:
    TerminaleSistema();
    ~TerminaleSistema() override;
    TerminaleSistema(const TerminaleSistema&) = delete;
    TerminaleSistema& operator=(const TerminaleSistema&) = delete;

    void scriviUscita(const std::string& testo) override;
    // Every line on standard error starts with "velmarin: ", as command-line tools write theirs,
    // so that a script or grep can tell them; a box has no such name in it.
    void scriviErrore(const std::string& testo) override;
    bool erroreInterattivo() const override;
    bool conferma() override;
    std::optional<std::string> leggiRiga() override;
    bool interrotto() const override;
    std::string erroreUscita() const override { return erroreUscita_; }

    // Ends the process as the signal that interrupted it would have, once the work has stopped,
    // so that a script running it stops too. Returns when no signal came (and on Windows).
    void terminaSeInterrotto();

private:
    std::string conNome(const std::string& testo);
    bool aCapo_ = true;  // the next byte on standard error begins a line
    std::string erroreUscita_;  // the first failed write to standard output
};

}  // namespace velmarin
