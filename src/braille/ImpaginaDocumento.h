// A document's blocks laid out in braille: level-1 headings centred with a blank line before
// (not at the top of a page) and after, lower headings from cell 5 with a blank line before,
// paragraphs with a first-line indent of 2 cells, list items with their marker and a hanging
// indent of 2 cells a level, hard page breaks; a heading never ends a page. Knows no format.
#pragma once

#include "Documento.h"
#include "Traduzione.h"

namespace velmarin {

class ImpaginaDocumento : public DestinazioneDocumento {
public:
    explicit ImpaginaDocumento(Traduttore& traduttore) : traduttore_(traduttore) {}
    void blocco(const Blocco& blocco) override;

private:
    void testo(const Blocco& blocco);
    Traduttore& traduttore_;
};

}  // namespace velmarin
