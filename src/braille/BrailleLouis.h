// The translation into braille with this system's liblouis, behind the seam the window and the
// command line use.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Braille.h"
#include "Tabelle.h"

namespace velmarin {

class BrailleLouis : public Braille {
public:
    // Starts reading the tables' metadata at once, on a thread of its own (some 20 ms), so that
    // the list is ready when the window asks for it.
    BrailleLouis();
    ~BrailleLouis() override;
    BrailleLouis(const BrailleLouis&) = delete;
    BrailleLouis& operator=(const BrailleLouis&) = delete;

    std::vector<TabellaBraille> tabelle() override;
    std::optional<TabellaBraille> ritrova(const std::string& ricerca,
                                          const std::string& file) override;
    std::optional<TabellaBraille> cerca(const std::string& nome) override;
    std::unique_ptr<TraduzioneBraille> prepara(const TabellaBraille& tabella,
                                               const UscitaBraille& uscita, PaginaBraille pagina,
                                               std::string& errore) override;
    std::unique_ptr<TraduzioneBraille> preparaCaratteri(PaginaBraille pagina,
                                                        const PaginaCodici& codici) override;

    // The embosser's code when none is chosen: BRF for a 6-dot table, 8-dot NABCC for an 8-dot
    // one.
    static const char* CodicePredefinito(bool ottoPunti);

private:
    const std::vector<VoceTabella>& elenco();

    std::shared_future<std::vector<VoceTabella>> elenco_;
};

}  // namespace velmarin
