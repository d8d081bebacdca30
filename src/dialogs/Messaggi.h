// Modal message boxes, behind a seam so that commands run the same in tests and in either window.
#pragma once

#include <string>

namespace velmarin {

enum class Pulsanti { Ok, OkAnnulla };
enum class Icona { Nessuna, Avviso };

// Texts are UTF-8. Line breaks inside a text are CR LF, as the messages are written.
class Messaggi {
public:
    virtual ~Messaggi() = default;
    // Shows a modal box and returns true only when OK was chosen (Esc or closing the box is Cancel).
    virtual bool mostra(const std::string& testo, const std::string& titolo, Pulsanti pulsanti,
                        Icona icona) = 0;
};

}  // namespace velmarin
