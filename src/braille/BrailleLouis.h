// The translation into braille with this system's liblouis, behind the seam the window and the
// command line use.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Braille.h"
#include "Tabelle.h"

namespace velmarin {

class BrailleLouis : public Braille {
public:
    // Touches nothing of liblouis until the list or a translation is asked for. `fileCache`: the
    // file that keeps the tables' metadata from one run to the next (CacheTabelle); empty for
    // none.
    explicit BrailleLouis(std::string fileCache = {});
    ~BrailleLouis() override;
    BrailleLouis(const BrailleLouis&) = delete;
    BrailleLouis& operator=(const BrailleLouis&) = delete;

    void preparaElenco(std::function<void()> pronto) override;
    std::vector<TabellaBraille> tabelle() override;
    std::optional<TabellaBraille> ritrovaSubito(const std::string& ricerca,
                                                const std::string& file) override;
    std::optional<TabellaBraille> ritrova(const std::string& ricerca,
                                          const std::string& file) override;
    std::optional<TabellaBraille> cerca(const std::string& nome) override;
    std::unique_ptr<TraduzioneBraille> prepara(const TabellaBraille& tabella,
                                               const UscitaBraille& uscita, PaginaBraille pagina,
                                               std::string& errore) override;
    std::vector<CodiceCandidato> codiciEmbosser() override;
    std::unique_ptr<TraduzioneBraille> preparaCaratteri(PaginaBraille pagina,
                                                        const PaginaCodici& codici) override;

    // The embosser's code when none is chosen: BRF for a 6-dot table, 8-dot NABCC for an 8-dot
    // one.
    static const char* CodicePredefinito(bool ottoPunti);
    // The cache file in the user's cache folder (`cartellaCache`, the platform's: XDG's CACHE
    // folder, Windows' local application data); empty when that is unknown.
    static std::string FileCache(const std::string& cartellaCache);

private:
    const std::vector<VoceTabella>& elenco();
    std::vector<VoceTabella> carica() const;
    // The list made and kept, and whoever asked to be told of it told.
    void compila();

    const std::string fileCache_;
    std::promise<std::vector<VoceTabella>> promessa_;
    std::shared_future<std::vector<VoceTabella>> elenco_ = promessa_.get_future().share();
    std::mutex m_;
    bool avviato_ = false, pronto_ = false;
    std::function<void()> avviso_;
    std::thread filo_;
    std::optional<std::vector<CodiceCandidato>> codici_;  // read at the first request
};

}  // namespace velmarin
