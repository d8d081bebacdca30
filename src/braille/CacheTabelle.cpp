#include "CacheTabelle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "TestoPiattaforma.h"

namespace velmarin {

namespace {

namespace fs = std::filesystem;

constexpr const char* kIntestazione = "velmarin tabelle braille 1";

// FNV-1a, 64 bits: a key or a body of some kilobytes in 16 hexadecimal digits.
std::string impronta(const std::string& s) {
    std::uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char testo[17];
    std::snprintf(testo, sizeof testo, "%016llx", static_cast<unsigned long long>(h));
    return testo;
}

// A field on a line of its own among tab-separated fields.
std::string protetto(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
        case '\\': r += "\\\\"; break;
        case '\t': r += "\\t"; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        default: r += c;
        }
    }
    return r;
}

std::optional<std::vector<std::string>> campi(const std::string& riga) {
    std::vector<std::string> r(1);
    for (std::size_t i = 0; i < riga.size(); ++i) {
        const char c = riga[i];
        if (c == '\t') {
            r.emplace_back();
        } else if (c != '\\') {
            r.back() += c;
        } else {
            if (++i == riga.size()) return std::nullopt;
            switch (riga[i]) {
            case '\\': r.back() += '\\'; break;
            case 't': r.back() += '\t'; break;
            case 'n': r.back() += '\n'; break;
            case 'r': r.back() += '\r'; break;
            default: return std::nullopt;
            }
        }
    }
    return r;
}

// The fields of the metadata in the order of a line.
std::vector<std::string*> ordine(louis::Metadati& m) {
    return {&m.file,   &m.lingua,  &m.tipo,    &m.contrazione, &m.punti,     &m.sistema,
            &m.grado,  &m.regione, &m.variante, &m.nomeIndice, &m.nomeVisualizzato};
}

}  // namespace

std::string ChiaveTabelle(const std::string& versione, const std::vector<std::string>& cartelle) {
    std::string chiave = "liblouis " + versione + "\n";
    for (const std::string& cartella : cartelle) {
        chiave += "cartella " + cartella + "\n";
        std::vector<std::string> righe;
        std::error_code ec;
        for (fs::directory_iterator i(percorsoFile(cartella), ec), fine; !ec && i != fine;
             i.increment(ec)) {
            std::error_code e;
            const auto dimensione = i->is_regular_file(e) ? i->file_size(e) : 0;
            const auto ora = i->last_write_time(e).time_since_epoch().count();
            righe.push_back(testoDelPercorso(i->path().filename()) + "\t" +
                            std::to_string(dimensione) + "\t" + std::to_string(ora) + "\n");
        }
        std::sort(righe.begin(), righe.end());
        for (const std::string& r : righe) chiave += r;
    }
    return chiave;
}

std::optional<std::vector<louis::Metadati>> LeggiCacheTabelle(const std::string& file,
                                                               const std::string& chiave) {
    std::ifstream in(percorsoFile(file), std::ios::binary);
    if (!in) return std::nullopt;
    std::string riga;
    if (!std::getline(in, riga) || riga != kIntestazione) return std::nullopt;
    if (!std::getline(in, riga) || riga != "chiave " + impronta(chiave)) return std::nullopt;
    std::vector<louis::Metadati> metadati;
    std::string corpo;
    while (std::getline(in, riga)) {
        if (riga.rfind("fine ", 0) == 0) {
            // The last line: the count and the body's print, then nothing.
            const std::string atteso = "fine " + std::to_string(metadati.size()) + " " + impronta(corpo);
            if (riga != atteso || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
            return metadati;
        }
        corpo += riga + "\n";
        auto c = campi(riga);
        louis::Metadati m;
        auto dove = ordine(m);
        if (!c || c->size() != dove.size() || (*c)[0].empty()) return std::nullopt;
        for (std::size_t k = 0; k < dove.size(); ++k) *dove[k] = std::move((*c)[k]);
        metadati.push_back(std::move(m));
    }
    return std::nullopt;
}

bool ScriviCacheTabelle(const std::string& file, const std::string& chiave,
                        const std::vector<louis::Metadati>& metadati) {
    std::string corpo;
    for (louis::Metadati m : metadati) {
        const auto dove = ordine(m);
        for (std::size_t k = 0; k < dove.size(); ++k) {
            if (k) corpo += '\t';
            corpo += protetto(*dove[k]);
        }
        corpo += '\n';
    }
    const std::string testo = std::string(kIntestazione) + "\nchiave " + impronta(chiave) + "\n" +
                              corpo + "fine " + std::to_string(metadati.size()) + " " +
                              impronta(corpo) + "\n";
    const fs::path finale = percorsoFile(file);
    std::error_code ec;
    fs::create_directories(finale.parent_path(), ec);
    // A name of this writer's own: two programs that start together write side by side, and the
    // last one in place wins whole.
    std::random_device caso;
    char suffisso[32];
    std::snprintf(suffisso, sizeof suffisso, ".%08x%08x.tmp", caso(), caso());
    fs::path temporaneo = finale;
    temporaneo += suffisso;
    {
        std::ofstream out(temporaneo, std::ios::binary | std::ios::trunc);
        out << testo;
        out.close();
        if (!out) {
            fs::remove(temporaneo, ec);
            return false;
        }
    }
    fs::rename(temporaneo, finale, ec);
    if (!ec) return true;
    fs::remove(temporaneo, ec);
    return false;
}

std::vector<louis::Metadati> MetadatiConCache(
    const std::string& file, const std::string& chiave,
    const std::function<std::vector<louis::Metadati>()>& scansione) {
    if (!file.empty())
        if (auto letti = LeggiCacheTabelle(file, chiave)) return *std::move(letti);
    std::vector<louis::Metadati> metadati = scansione();
    if (!file.empty()) ScriviCacheTabelle(file, chiave, metadati);
    return metadati;
}

}  // namespace velmarin
