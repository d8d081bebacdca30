// A braille translation that has no tables and translates nothing, only the embossers' codes it
// is given: what the recognition of the embosser's code needs, without liblouis.
#pragma once

#include <utility>
#include <vector>

#include "Braille.h"

namespace velmarin::test {

class BrailleCodici : public Braille {
public:
    explicit BrailleCodici(std::vector<CodiceCandidato> c = {}) : codici(std::move(c)) {}
    std::vector<CodiceCandidato> codici;

    void preparaElenco(std::function<void()> pronto) override {
        if (pronto) pronto();
    }
    std::vector<TabellaBraille> tabelle() override { return {}; }
    std::optional<TabellaBraille> ritrovaSubito(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<TabellaBraille> ritrova(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<TabellaBraille> cerca(const std::string&) override { return std::nullopt; }
    std::unique_ptr<TraduzioneBraille> prepara(const TabellaBraille&, const UscitaBraille&,
                                               PaginaBraille, std::string& errore) override {
        errore = "nessuna traduzione in questa prova";
        return nullptr;
    }
    std::unique_ptr<TraduzioneBraille> preparaCaratteri(PaginaBraille, const PaginaCodici&) override {
        return nullptr;
    }
    std::vector<CodiceCandidato> codiciEmbosser() override { return codici; }
};

}  // namespace velmarin::test
