#include "Finestra.h"

#include "DescrizioneFinestra.h"
#include "TestoPiattaforma.h"

#include <filesystem>
#include <system_error>

namespace velmarin {

std::string Finestra::cartellaCorrente() const {
    std::error_code ec;
    const auto p = std::filesystem::current_path(ec);
    if (ec) return {};
    return testoDelPercorso(p);
}

bool Finestra::impostaCartellaCorrente(const std::string& cartella) {
    std::error_code ec;
    std::filesystem::current_path(percorsoFile(cartella), ec);
    return !ec;
}

void Finestra::aggiungiTabellaBraille(const std::string&) {}

std::string Finestra::tabellaBraille() const { return kNessunaTraduzione; }

void Finestra::impostaTabellaBraille(const std::string&) {}

void Finestra::impostaTabelleBraille(const std::vector<std::string>&, const std::string&) {}

}  // namespace velmarin
