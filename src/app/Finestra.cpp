/*
 * Reads and changes the process's current directory as UTF-8 text, using the filesystem calls that
 * don't throw: a failed read gives an empty string, a failed change false.
 */
#include "Finestra.h"

#include <filesystem>
#include <system_error>

namespace velmarin {

std::string Finestra::cartellaCorrente() const {
    std::error_code ec;
    const auto p = std::filesystem::current_path(ec);
    if (ec) return {};
    const auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}

bool Finestra::impostaCartellaCorrente(const std::string& cartella) {
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::path(std::u8string(cartella.begin(), cartella.end())), ec);
    return !ec;
}

}  // namespace velmarin
