#include "Louis.h"

#include <algorithm>

#include <liblouis.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "FilePiattaforma.h"
#include "TestoPiattaforma.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace velmarin::louis {

namespace {

static_assert(sizeof(widechar) == sizeof(char32_t), "liblouis built with 4-byte characters");

// The lowest level of the library's messages that Velmarin keeps; it sets no other.
constexpr logLevels kLivelloMessaggi = LOU_LOG_ERROR;

}  // namespace

}  // namespace velmarin::louis

#if defined(__linux__)
// Debian 12's liblouis writes the whole input of every translation out in hexadecimal, one
// sprintf a character, for a message of its lowest level, and only then drops it for its level:
// that takes almost as long as the translation itself. This definition, which the dynamic linker
// binds in the library's place, drops what the level set would drop anyway and hands anything
// else to the library's own.
extern "C" void EXPORT_CALL _lou_logWidecharBuf(logLevels livello, const char* messaggio,
                                                const widechar* testo, int lunghezza);
extern "C" void EXPORT_CALL _lou_logWidecharBuf(logLevels livello, const char* messaggio,
                                                const widechar* testo, int lunghezza) {
    if (livello < velmarin::louis::kLivelloMessaggi) return;
    using Propria = void (*)(logLevels, const char*, const widechar*, int);
    static const auto propria = reinterpret_cast<Propria>(dlsym(RTLD_NEXT, "_lou_logWidecharBuf"));
    if (propria) propria(livello, messaggio, testo, lunghezza);
}
#endif

namespace velmarin::louis {

namespace {

// The library's state is process-wide: one lock for every call, its messages gathered for the
// call that holds the lock, and lou_free when the process ends.
struct Stato {
    std::mutex m;
    std::string* messaggi = nullptr;  // where the messages of the call under way go
    bool iniziato = false;
    // The translation's buffers, kept from call to call: no allocation for each piece of a text.
    std::vector<widechar> ingresso, uscita;
    std::vector<int> origini;
    std::vector<formtype> tipi;
    ~Stato() {
        if (iniziato) lou_free();
    }
};

Stato& stato() {
    static Stato s;
    return s;
}

void EXPORT_CALL registra(logLevels livello, const char* messaggio) {
    Stato& s = stato();
    if (livello < kLivelloMessaggi || !s.messaggi || !messaggio) return;
    if (!s.messaggi->empty()) *s.messaggi += "; ";
    *s.messaggi += messaggio;
}

// Holds the lock for one call and gathers the library's error messages meanwhile.
class Chiamata {
public:
    explicit Chiamata(std::string* messaggi = nullptr) : blocco_(stato().m) {
        Stato& s = stato();
        if (!s.iniziato) {
            s.iniziato = true;
            lou_registerLogCallback(&registra);
            lou_setLogLevel(kLivelloMessaggi);
        }
        s.messaggi = messaggi;
    }
    ~Chiamata() { stato().messaggi = nullptr; }
    Chiamata(const Chiamata&) = delete;
    Chiamata& operator=(const Chiamata&) = delete;

private:
    std::lock_guard<std::mutex> blocco_;
};

std::string prendi(char* s) {
    std::string r = s ? s : "";
    std::free(s);
    return r;
}

// The tables' metadata read from the files of the tables' folders (those of LOUIS_TABLEPATH when
// it is set, as the library's own scan takes them, else the built-in one), each folder in the
// order of its names: the library's own scan takes them in the file system's order, in which the
// first of equally good answers to a query differs from one folder to another. Once, under the
// lock.
void indicizza() {
    static bool fatto = false;
    if (fatto) return;
    fatto = true;
    std::vector<std::string> cartelle = CartelleTabelle();
    // The built-in folder comes last, and only counts when LOUIS_TABLEPATH names none.
    if (cartelle.size() > 1) cartelle.pop_back();
    std::vector<std::string> file;
    for (const std::string& cartella : cartelle) {
        std::vector<std::string> diCartella;
        std::error_code ec;
        for (const auto& voce : std::filesystem::directory_iterator(percorsoFile(cartella), ec)) {
            std::error_code ecFile;
            if (voce.is_regular_file(ecFile)) diCartella.push_back(testoDelPercorso(voce.path()));
        }
        std::sort(diCartella.begin(), diCartella.end());
        file.insert(file.end(), diCartella.begin(), diCartella.end());
    }
    std::vector<const char*> nomi;
    for (const std::string& f : file) nomi.push_back(f.c_str());
    nomi.push_back(nullptr);
    lou_indexTables(nomi.data());
}

std::vector<widechar> larghi(std::u32string_view testo) {
    return std::vector<widechar>(testo.begin(), testo.end());
}

}  // namespace

#ifdef _WIN32
// The "tables" folder beside the program, whatever the current folder.
const std::string& CartellaTabelle() {
    static const std::string cartella = [] {
        const std::string programma = CartellaProgramma();
        // Never "": the tables' names would then be looked up in the current folder. "?" is no
        // name on Windows, so nothing is found.
        if (programma.empty()) return std::string("?\\");
        std::string tabelle = testoDelPercorso(percorsoFile(programma) / "tables");
        // liblouis separates the tables of a list with commas: a folder such as "Rossi, Mario"
        // is named by its short form, which has none.
        if (tabelle.find(',') != std::string::npos) tabelle = PercorsoBreve(tabelle);
        return tabelle + "\\";
    }();
    return cartella;
}
#else
const std::string& CartellaTabelle() {
    static const std::string cartella = VELMARIN_TABELLE_LOUIS "/";
    return cartella;
}
#endif

bool Disponibile(std::string* motivo) {
    Chiamata c;
    if (lou_charSize() == static_cast<int>(sizeof(widechar))) return true;
    if (motivo)
        *motivo = "la libreria liblouis installata usa caratteri di " +
                  std::to_string(lou_charSize()) + " byte invece di 4";
    return false;
}

std::string Versione() {
    Chiamata c;
    const char* v = lou_version();
    return v ? v : "";
}

std::vector<std::string> CartelleTabelle() {
    std::vector<std::string> cartelle;
    if (const char* percorso = std::getenv("LOUIS_TABLEPATH"); percorso && *percorso) {
        const std::string s = percorso;
        for (std::size_t inizio = 0;;) {
            const std::size_t virgola = s.find(',', inizio);
            std::string c = s.substr(inizio, virgola == std::string::npos ? virgola : virgola - inizio);
            if (!c.empty()) cartelle.push_back(std::move(c));
            if (virgola == std::string::npos) break;
            inizio = virgola + 1;
        }
    }
    std::string propria = CartellaTabelle();
    propria.pop_back();
    cartelle.push_back(std::move(propria));
    return cartelle;
}

namespace {

// Under the lock.
Metadati leggiMetadati(const char* file) {
    Metadati m;
    m.file = file;
    auto campo = [&](const char* chiave) { return prendi(lou_getTableInfo(file, chiave)); };
    m.lingua = campo("language");
    m.tipo = campo("type");
    m.contrazione = campo("contraction");
    m.punti = campo("dots");
    m.sistema = campo("system");
    m.grado = campo("grade");
    m.regione = campo("region");
    m.variante = campo("variant");
    m.nomeIndice = campo("index-name");
    m.nomeVisualizzato = campo("display-name");
    return m;
}

}  // namespace

std::vector<Metadati> ElencoTabelle() {
    Chiamata c;
    indicizza();
    std::vector<Metadati> elenco;
    char** tabelle = lou_listTables();
    if (!tabelle) return elenco;
    for (char** t = tabelle; *t; ++t) {
        elenco.push_back(leggiMetadati(*t));
        std::free(*t);
    }
    std::free(tabelle);
    return elenco;
}

Metadati MetadatiDi(const std::string& file) {
    Chiamata c;
    return leggiMetadati(file.c_str());
}

std::optional<std::string> TrovaTabella(const std::string& ricerca) {
    Chiamata c;
    indicizza();
    char* trovata = lou_findTable(ricerca.c_str());
    if (!trovata) return std::nullopt;
    return prendi(trovata);
}

std::string Prepara(const std::string& lista, const std::vector<std::string>& regole) {
    std::string messaggi;
    Chiamata c(&messaggi);
    // Kept under the lock with the library's own cache of compiled lists.
    static std::set<std::string> preparate;
    if (preparate.insert(lista).second) {
        for (const std::string& regola : regole)
            if (!lou_compileString(lista.c_str(), regola.c_str()))
                return messaggi.empty() ? "regola non valida: " + regola : messaggi;
    }
    if (lou_getTable(lista.c_str())) return {};
    return messaggi.empty() ? "la tabella non si può compilare" : messaggi;
}

bool Traduci(const std::string& lista, std::u32string_view testo, std::u32string& celle,
             std::vector<int>& posizioni, bool senzaIndefiniti, std::string& errore,
             const std::vector<unsigned short>& enfasi) {
    celle.clear();
    posizioni.clear();
    if (testo.size() > kMassimoTesto) {
        errore = "testo troppo lungo per una chiamata";
        return false;
    }
    if (testo.empty()) return true;
    std::string messaggi;
    Chiamata c(&messaggi);
    Stato& st = stato();
    std::vector<widechar>& ingresso = st.ingresso;
    std::vector<widechar>& uscita = st.uscita;
    std::vector<int>& origini = st.origini;
    ingresso.assign(testo.begin(), testo.end());
    const int n = static_cast<int>(ingresso.size());
    // A buffer too small is no failure to liblouis: it stops early and says how far it got.
    for (std::size_t spazio = 2 * ingresso.size() + 64; spazio <= 64 * ingresso.size() + 1024;
         spazio *= 2) {
        uscita.resize(spazio);
        origini.resize(spazio);
        int letti = n;
        int scritti = static_cast<int>(spazio);
        // The library may write into the typeforms, as far as its output goes: a copy for each
        // try, as long as the output buffer.
        const bool conEnfasi = enfasi.size() == ingresso.size();
        if (conEnfasi) {
            st.tipi.assign(std::max(spazio, enfasi.size()), 0);
            std::copy(enfasi.begin(), enfasi.end(), st.tipi.begin());
        }
        if (!lou_translate(lista.c_str(), ingresso.data(), &letti, uscita.data(), &scritti,
                           conEnfasi ? st.tipi.data() : nullptr, nullptr, nullptr,
                           origini.data(), nullptr,
                           senzaIndefiniti ? noUndefined : 0)) {
            errore = messaggi.empty() ? "la traduzione non è riuscita" : messaggi;
            return false;
        }
        if (letti < n) continue;
        celle.assign(uscita.begin(), uscita.begin() + scritti);
        posizioni.assign(origini.begin(), origini.begin() + scritti);
        return true;
    }
    errore = "la traduzione non entra nella memoria prevista";
    return false;
}

std::string Sillaba(const std::string& lista, std::u32string_view parola) {
    if (parola.empty() || parola.size() > kMassimoTesto) return {};
    const std::vector<widechar> ingresso = larghi(parola);
    std::string punti(parola.size() + 1, '0');
    Chiamata c;
    if (!lou_hyphenate(lista.c_str(), ingresso.data(), static_cast<int>(ingresso.size()),
                       punti.data(), 0))
        return {};
    punti.resize(parola.size());
    return punti;
}

std::optional<char32_t> CarattereDellaCella(const std::string& tabella, unsigned punti) {
    widechar cella = static_cast<widechar>(LOU_DOTS | (punti & 0xFF));
    widechar carattere = 0, ritorno = 0;
    Chiamata c;
    if (!lou_dotsToChar(tabella.c_str(), &cella, &carattere, 1, 0)) return std::nullopt;
    if (!lou_charToDots(tabella.c_str(), &carattere, &ritorno, 1, 0)) return std::nullopt;
    if (ritorno != cella) return std::nullopt;
    return static_cast<char32_t>(carattere);
}

std::optional<unsigned> CellaDelCarattere(const std::string& tabella, char32_t c) {
    widechar carattere = static_cast<widechar>(c), cella = 0;
    Chiamata chiamata;
    if (!lou_charToDots(tabella.c_str(), &carattere, &cella, 1, 0)) return std::nullopt;
    return static_cast<unsigned>(cella & ~LOU_DOTS);
}

}  // namespace velmarin::louis
