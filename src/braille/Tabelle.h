// The translation tables as the window lists them: those that liblouis's metadata finds, each
// named in Italian from its metadata ("Italiano, 6 punti", "Inglese UEB, abbreviato"), Italian
// first; the query kept for each; and finding a table again by its name, file or query.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Braille.h"
#include "Louis.h"

namespace velmarin {

struct VoceTabella {
    TabellaBraille tabella;
    louis::Metadati metadati;
    bool ottoPunti() const { return metadati.punti == "8"; }
};

// The Italian name of a table (its index name's words in Italian; the dots added when the
// metadata gives them and the name does not).
std::string NomeItaliano(const louis::Metadati& m);
// The query made of its metadata: "language:it type:literary dots:6 region:it".
std::string RicercaDi(const louis::Metadati& m);
// The list: named, Italian first, then by language and name; names made unique with the file.
std::vector<VoceTabella> OrdinaTabelle(const std::vector<louis::Metadati>& metadati);

// In `elenco`: the entry whose name (letter case aside) or file name is `nome`.
const VoceTabella* CercaNome(const std::vector<VoceTabella>& elenco, const std::string& nome);
const VoceTabella* CercaFile(const std::vector<VoceTabella>& elenco, const std::string& file);

}  // namespace velmarin
