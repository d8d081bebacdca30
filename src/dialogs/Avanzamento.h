// The box of long work: one line of text, a bar, and "Annulla". It is modal: while it is open the
// rest of the program takes no input, so no other command can start. There is no second thread:
// the work itself keeps the box alive by asking annullato() often, which lets the events through.
#pragma once

#include <string>

namespace velmarin {

class Avanzamento {
public:
    virtual ~Avanzamento() = default;
    // Shows the box with its title, its text (UTF-8) and the bar at `percento` (0 to 100; -1 for a
    // bar that only shows that something is going on).
    virtual void apri(const std::string& titolo, const std::string& testo, int percento) = 0;
    virtual void aggiorna(const std::string& testo, int percento) = 0;
    // Lets the waiting events through (at most every few hundredths of a second: it is asked at
    // every step of the work). True once the user has chosen "Annulla" (Esc or closing the box
    // count the same), and from then on.
    virtual bool annullato() = 0;
    virtual void chiudi() = 0;
    // What the user gives to stop the work, as its texts name it: the box's button, or a key
    // where there is no button.
    virtual std::string comandoAnnulla() const { return "Annulla"; }
};

}  // namespace velmarin
