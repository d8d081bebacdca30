// The readers of documents: each format's bytes turned into the blocks of the document
// model, with the field's libraries (libzip, libxml2, md4c, poppler), bounded against what a
// hostile file can do (zip bombs, deep nesting, entity expansion). No braille here.
#pragma once

#include <string>

#include "Documento.h"
#include "Formato.h"

namespace velmarin {

// Reads the document at `percorso` (UTF-8), recognised as `formato`, into `destinazione`.
// Empty when it was read to its end; otherwise the problem, in Italian, for a sentence such as
// "Il file X non si può leggere: <problema>.".
std::string LeggiDocumento(const std::string& percorso, Formato formato,
                           DestinazioneDocumento& destinazione);

}  // namespace velmarin
