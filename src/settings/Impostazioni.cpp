// The settings file Velmarin.ini: its reader takes the file's lines as they come, in any order and
// with blanks around its keys; its writer never leaves a half-written file behind.
#include "Impostazioni.h"

#include "FilePiattaforma.h"
#include "TestoPiattaforma.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>


namespace velmarin {

namespace {

const char* const kNomeFile = "Velmarin.ini";

bool finisceConSeparatore(const std::string& cartella) {
    if (cartella.empty()) return false;
    const char ultimo = cartella.back();
#ifdef _WIN32
    return ultimo == '\\' || ultimo == '/';
#else
    return ultimo == '/';
#endif
}

// Far beyond three lines of any sensible length, and small enough to read at once: a larger
// file is not a settings file, and reading it could exhaust the memory.
constexpr std::uintmax_t kDimensioneMassima = std::uintmax_t{16} << 20;
const char* const kTroppoGrande = "il file supera i 16 MiB";
const char* const kNonImpostazioni = "il contenuto non è quello di un file di impostazioni";

std::string leggiFile(const std::string& percorso, std::string& contenuto) {
    FileLettura file;
    if (std::string perche = file.apri(percorso); !perche.empty()) return perche;
    if (file.dimensione() > kDimensioneMassima) return kTroppoGrande;
    std::string letto;
    letto.resize(static_cast<std::size_t>(file.dimensione()));
    std::size_t fatto = 0;
    for (;;) {
        // One byte past the cap tells a file that grew since it was opened.
        if (letto.size() - fatto < 4096) letto.resize(fatto + 4096);
        const std::ptrdiff_t n = file.leggi(letto.data() + fatto, letto.size() - fatto);
        if (n < 0) return file.motivo();
        if (n == 0) break;
        fatto += static_cast<std::size_t>(n);
        if (fatto > kDimensioneMassima) return kTroppoGrande;
    }
    letto.resize(fatto);
    contenuto = std::move(letto);
    return {};
}

std::string messaggioLettura(const std::string& percorso, const std::string& perche) {
    return "Impossibile leggere il file delle impostazioni:\r\n" + percorso + "\r\n(" + perche +
           ").\r\nVerranno usate le impostazioni predefinite.";
}

std::string messaggioScrittura(const std::string& percorso, const std::string& perche) {
    return "Impossibile scrivere il file delle impostazioni:\r\n" + percorso + "\r\n(" + perche +
           ").\r\nLe impostazioni non sono state salvate.";
}

// The value of a line: what follows its first "=", blanks (spaces alone) trimmed at both ends.
std::string valoreDi(std::string_view riga) {
    std::string_view valore = riga.substr(riga.find('=') + 1);
    const auto inizio = valore.find_first_not_of(' ');
    if (inizio == std::string_view::npos) return {};
    const auto fine = valore.find_last_not_of(' ');
    return std::string(valore.substr(inizio, fine - inizio + 1));
}

// The braille keys, matched whole: the key before the first "=", blanks trimmed.
struct ChiaveBraille {
    std::string_view chiave;
    std::string ValoriImpostazioni::*valore;
};
constexpr ChiaveBraille kChiaviBraille[] = {
    {"TabellaBraille", &ValoriImpostazioni::TabellaBraille},
    {"FileTabellaBraille", &ValoriImpostazioni::FileTabellaBraille},
    {"CodiceBraille", &ValoriImpostazioni::CodiceBraille},
    {"NumeriPagina", &ValoriImpostazioni::NumeriPagina},
    {"PagineStampa", &ValoriImpostazioni::PagineStampa},
    {"PrimaPagina", &ValoriImpostazioni::PrimaPagina},
    {"FronteRetro", &ValoriImpostazioni::FronteRetro},
};

// The file's text in UTF-8: as Notepad writes it (UTF-8 or UTF-16 with a byte order mark), else
// in the system code page.
std::string testoDi(std::string_view contenuto) {
    if (auto marcato = TestoConMarcaInUtf8(contenuto)) return *std::move(marcato);
    return CodePageInUtf8(contenuto);
}

// True when the line names one of the keys.
bool applicaRiga(std::string_view riga, ValoriImpostazioni& valori) {
    const auto uguale = riga.find('=');
    if (uguale == std::string_view::npos) return false;
    bool nota = false;
    // Three independent tests: one line may set several values.
    if (riga.find("DefaultPath") != std::string_view::npos) {
        valori.DefaultPath = valoreDi(riga);
        nota = true;
    }
    if (riga.find("Righe") != std::string_view::npos) {
        valori.Righe = valoreDi(riga);
        nota = true;
    }
    if (riga.find("Caratteri") != std::string_view::npos) {
        valori.Caratteri = valoreDi(riga);
        nota = true;
    }
    // The newer keys are the whole name before "=", so that no folder named like one can set it.
    std::string_view chiave = riga.substr(0, uguale);
    const auto inizio = chiave.find_first_not_of(' ');
    if (inizio != std::string_view::npos)
        chiave = chiave.substr(inizio, chiave.find_last_not_of(' ') - inizio + 1);
    if (chiave == "CodePage") {
        valori.CodePage = valoreDi(riga);
        nota = true;
    }
    for (const ChiaveBraille& k : kChiaviBraille)
        if (chiave == k.chiave) {
            valori.*k.valore = valoreDi(riga);
            nota = true;
        }
    return nota;
}

}  // namespace

void LeggiContenuto(std::string_view contenuto, ValoriImpostazioni& valori, char separatore,
                    RegolaRighe regola, bool* chiavi) {
    // Parsed as UTF-8: there no byte of a multi-byte character can pass for "=" or a key letter.
    const std::string testo = testoDi(contenuto);
    if (chiavi) *chiavi = false;
    const std::string_view resto(testo);
    const char* const fineRiga = regola == RegolaRighe::AncheLf ? "\r\n" : "\r";
    size_t inizio = 0;
    while (inizio < resto.size()) {
        const size_t fine = resto.find_first_of(fineRiga, inizio);
        const bool nota = applicaRiga(
            resto.substr(inizio, fine == std::string_view::npos ? std::string_view::npos
                                                                : fine - inizio),
            valori);
        if (chiavi && nota) *chiavi = true;
        if (fine == std::string_view::npos) break;
        inizio = fine + 1;
        // CR LF is one line end.
        if (resto[fine] == '\r' && inizio < resto.size() && resto[inizio] == '\n') ++inizio;
    }
    if (valori.DefaultPath.empty() || valori.DefaultPath.back() != separatore)
        valori.DefaultPath += separatore;
}

std::string ScriviContenuto(const ValoriImpostazioni& valori) {
    // A braille value holding a key of the first three (a folder named "Righe") is overridden by
    // their own lines, which come after it.
    std::string braille;
    for (const ChiaveBraille& k : kChiaviBraille)
        if (!(valori.*k.valore).empty())
            braille += std::string(k.chiave) + "=" + valori.*k.valore + "\r\n";
    return Utf8InCodePage(braille + "DefaultPath=" + valori.DefaultPath + "\r\n" + "Righe=" +
                          valori.Righe + "\r\n" + "Caratteri=" + valori.Caratteri + "\r\n" +
                          (valori.CodePage.empty() ? "" : "CodePage=" + valori.CodePage + "\r\n"));
}

EsitoImpostazioni LeggiImpostazioni(const std::string& percorso, ValoriImpostazioni& valori,
                                    char separatore) {
    std::string contenuto;
    // What stands there as a file of its own (not a folder, a pipe, a device) is the user's: one
    // that cannot be read or understood is kept before it is replaced.
    std::error_code ec;
    const bool regolare = std::filesystem::is_regular_file(percorsoFile(percorso), ec);
    const std::string perche = leggiFile(percorso, contenuto);
    if (!perche.empty()) return {false, messaggioLettura(percorso, perche), regolare};
    ValoriImpostazioni letti = valori;
    bool chiavi = false;
    LeggiContenuto(contenuto, letti, separatore, kRegolaRighe, &chiavi);
    // No text holds a NUL (UTF-16 without its mark does); and control codes, or bytes that are
    // not text in the file's encoding, with no key among them, are binary junk.
    const std::string testo = testoDi(contenuto);
    const bool controlli = std::any_of(testo.begin(), testo.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t' && b != '\r' && b != '\n' && b != '\f') || b == 0x7F;
    });
    if (testo.find('\0') != std::string::npos ||
        (!chiavi && (controlli || testo.find("\xEF\xBF\xBD") != std::string::npos)))
        return {false, messaggioLettura(percorso, kNonImpostazioni), regolare};
    valori = std::move(letti);
    return {};
}

EsitoImpostazioni SalvaImpostazioni(const std::string& percorso, const ValoriImpostazioni& valori) {
    // The user's configuration folder may not exist yet on the first save.
    const auto cartella = percorsoFile(percorso).parent_path();
    if (!cartella.empty()) {
        // A failure here shows again, with the system's own reason, when the file is created.
        std::error_code ec;
        std::filesystem::create_directories(cartella, ec);
    }
    const std::string byte = ScriviContenuto(valori);
    // The reader would refuse it at the next start: say so now, while the values are still there.
    if (byte.size() > kDimensioneMassima)
        return {false, messaggioScrittura(percorso, kTroppoGrande)};
    const std::string perche = ScriviSostituendo(percorso, byte);
    if (!perche.empty()) return {false, messaggioScrittura(percorso, perche)};
    return {};
}

PercorsiImpostazioni PercorsoImpostazioni(const std::string& appDir,
                                          const std::string& cartellaUtente) {
    const std::string accanto = appDir + kNomeFile;
    if (cartellaUtente.empty()) return {accanto, accanto};
    std::string cartella = cartellaUtente;
    if (!finisceConSeparatore(cartella)) cartella += kSeparatore;
    const std::string proprio = cartella + kNomeFile;
    std::error_code ec;
    // The user's own file, once there, is the one in use: written where it is read, or the next
    // start would read it again and not what was saved. Whatever stands under its name counts, so
    // that a folder or a pipe there is told, not passed over.
    if (std::filesystem::symlink_status(percorsoFile(proprio), ec).type() !=
        std::filesystem::file_type::not_found)
        return {proprio, proprio};
    return {accanto, CartellaScrivibile(appDir) ? accanto : proprio};
}

}  // namespace velmarin
