// The decoded text made ready for the translation: its lines (each one a paragraph of the
// braille), its form feeds (each one a new page), every Unicode space a plain space (a tab too:
// one blank cell), soft hyphens and zero-width characters taken out. Nothing else changes: a
// character the table has no rule for is the translation's to tell.
#pragma once

#include <string>
#include <string_view>

#include "FilePiattaforma.h"

namespace velmarin {

class DestinazionePulizia {
public:
    virtual ~DestinazionePulizia() = default;
    // Characters of the current line (never a line end or a form feed).
    virtual void testo(std::u32string_view testo) = 0;
    // The current line ends; an empty line too.
    virtual void fineRiga() = 0;
    // A form feed: what came before it on its line has ended with fineRiga.
    virtual void saltoPagina() = 0;
};

// Lines end as in every file Velmarin reads by lines (RegolaRighe); U+2028 and U+2029, the
// Unicode line and paragraph separators, and U+0085 end one too. A line that holds only form
// feeds gives no empty line of its own.
class Pulizia {
public:
    explicit Pulizia(DestinazionePulizia& destinazione, RegolaRighe regola = kRegolaRighe);
    // Any piece of the text: a CR LF may fall across two.
    void aggiungi(std::u32string_view pezzo);
    // The end of the text: a last line without a line end ends here.
    void fine();

private:
    void svuota();
    void finisciRiga();

    DestinazionePulizia& destinazione_;
    RegolaRighe regola_;
    std::u32string pronto_;
    bool dopoCR_ = false;
    bool rigaAperta_ = false;    // something since the last line end
    bool pezzoVuoto_ = true;     // no character since the last line end or form feed
    bool ffNellaRiga_ = false;
};

// Whether a character is a space of Unicode's (White_Space), line ends apart.
bool SpazioUnicode(char32_t c);

}  // namespace velmarin
