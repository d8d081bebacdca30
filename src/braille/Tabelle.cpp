#include "Tabelle.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>

#include "TestoPiattaforma.h"

namespace velmarin {

namespace {

// The languages of liblouis's metadata, in Italian.
const std::map<std::string, std::string, std::less<>> kLingue = {
    {"af", "Afrikaans"}, {"ar", "Arabo"}, {"as", "Assamese"}, {"awa", "Awadhi"},
    {"ba", "Baschiro"}, {"be", "Bielorusso"}, {"bg", "Bulgaro"}, {"bh", "Bihari"},
    {"bn", "Bengalese"}, {"bo", "Tibetano"}, {"bra", "Braj"}, {"ca", "Catalano"},
    {"chr", "Cherokee"}, {"ckb", "Curdo"}, {"cmn", "Cinese mandarino"}, {"cop", "Copto"},
    {"cs", "Ceco"}, {"cy", "Gallese"}, {"da", "Danese"}, {"de", "Tedesco"},
    {"dra", "Dravidico"}, {"el", "Greco"}, {"en", "Inglese"}, {"eo", "Esperanto"},
    {"eo-xsistemo", "Esperanto, sistema x"}, {"es", "Spagnolo"}, {"et", "Estone"},
    {"fa", "Persiano"}, {"fi", "Finlandese"}, {"fr", "Francese"}, {"ga", "Irlandese"},
    {"gd", "Gaelico scozzese"}, {"gez", "Ge'ez"}, {"gon", "Gondi"}, {"grc", "Greco antico"},
    {"gu", "Gujarati"}, {"haw", "Hawaiano"}, {"he", "Ebraico"}, {"hi", "Hindi"},
    {"hr", "Croato"}, {"hu", "Ungherese"}, {"hy", "Armeno"}, {"is", "Islandese"},
    {"it", "Italiano"}, {"iu", "Inuktitut"}, {"ja", "Giapponese"}, {"ka", "Georgiano"},
    {"kha", "Khasi"}, {"kk", "Kazako"}, {"km", "Khmer"}, {"kmr", "Curdo settentrionale"},
    {"kn", "Kannada"}, {"ko", "Coreano"}, {"kok", "Konkani"}, {"kru", "Kurukh"},
    {"lg", "Luganda"}, {"lt", "Lituano"}, {"lv", "Lettone"}, {"mi", "Maori"},
    {"ml", "Malayalam"}, {"mn", "Mongolo"}, {"mni", "Manipuri"}, {"mr", "Marathi"},
    {"ms", "Malese"}, {"mt", "Maltese"}, {"mun", "Munda"}, {"mwr", "Marwari"},
    {"my", "Birmano"}, {"ne", "Nepalese"}, {"nl", "Olandese"}, {"no", "Norvegese"},
    {"nso", "Sepedi"}, {"ny", "Chichewa"}, {"or", "Oriya"}, {"pa", "Punjabi"},
    {"pi", "Pali"}, {"pl", "Polacco"}, {"pt", "Portoghese"}, {"ro", "Rumeno"},
    {"ru", "Russo"}, {"rw", "Kinyarwanda"}, {"sa", "Sanscrito"}, {"sah", "Jacuto"},
    {"sd", "Sindhi"}, {"sk", "Slovacco"}, {"sl", "Sloveno"}, {"sr", "Serbo"},
    {"st", "Sesotho"}, {"sv", "Svedese"}, {"sw", "Swahili"}, {"ta", "Tamil"},
    {"te", "Telugu"}, {"tn", "Setswana"}, {"tr", "Turco"}, {"tt", "Tataro"},
    {"uk", "Ucraino"}, {"ur", "Urdu"}, {"uz", "Uzbeco"}, {"ve", "Venda"},
    {"vi", "Vietnamita"}, {"xh", "Xhosa"}, {"yue", "Cantonese"}, {"zu", "Zulu"},
};

// The words of the index names after the language. Those joined to the language's name qualify
// the braille itself ("Italiano informatico", "Inglese UEB"); the rest follow after commas.
struct Parola {
    std::string_view inglese, italiano;
    bool unita;
};
constexpr Parola kParole[] = {
    {"computer", "informatico", true},
    {"unified", "UEB", true},
    {"uncontracted", "integrale", false},
    {"contracted", "abbreviato", false},
    {"partially contracted", "parzialmente abbreviato", false},
    {"6-dot", "6 punti", false},
    {"8-dot", "8 punti", false},
    {"U.S.", "Stati Uniti", false},
    {"U.K.", "Regno Unito", false},
    {"Canada", "Canada", false},
    {"mainland China", "Cina continentale", false},
    {"Taiwan", "Taiwan", false},
    {"Israel", "Israele", false},
    {"with capitals", "con le maiuscole", false},
    {"with tones", "con i toni", false},
    {"without tones", "senza toni", false},
    {"international", "internazionale", false},
    {"for program sources", "per i programmi", false},
    {"double-phonic", "doppio fonetico", false},
    {"common braille scheme", "schema braille comune", false},
    {"6-dot fallback", "con ripiego a 6 punti", false},
    {"English", "inglese", false},
};

std::vector<std::string> parti(const std::string& s) {
    std::vector<std::string> r;
    std::size_t inizio = 0;
    for (;;) {
        const std::size_t virgola = s.find(',', inizio);
        std::string p = s.substr(inizio, virgola == std::string::npos ? virgola : virgola - inizio);
        const auto a = p.find_first_not_of(' ');
        const auto b = p.find_last_not_of(' ');
        r.push_back(a == std::string::npos ? std::string() : p.substr(a, b - a + 1));
        if (virgola == std::string::npos) return r;
        inizio = virgola + 1;
    }
}

std::string minuscolo(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string nomeFile(const std::string& percorso) {
    const auto barra = percorso.find_last_of(kSeparatori);
    return barra == std::string::npos ? percorso : percorso.substr(barra + 1);
}

bool italiana(const louis::Metadati& m) { return m.lingua == "it" || m.lingua.rfind("it-", 0) == 0; }

}  // namespace

std::string NomeItaliano(const louis::Metadati& m) {
    std::vector<std::string> p = parti(m.nomeIndice.empty() ? m.nomeVisualizzato : m.nomeIndice);
    std::string lingua;
    if (auto i = kLingue.find(m.lingua); i != kLingue.end()) {
        lingua = i->second;
    } else if (auto j = kLingue.find(m.lingua.substr(0, m.lingua.find('-'))); j != kLingue.end()) {
        lingua = j->second;
    } else {
        lingua = p.empty() || p[0].empty() ? nomeFile(m.file) : p[0];
    }
    std::string nome = lingua, dopo;
    bool punti = false;
    for (std::size_t k = 1; k < p.size(); ++k) {
        if (p[k].empty()) continue;
        std::string_view parola = p[k];
        bool unita = false;
        for (const Parola& q : kParole)
            if (q.inglese == p[k]) {
                parola = q.italiano;
                unita = q.unita;
            }
        punti = punti || p[k] == "6-dot" || p[k] == "8-dot";
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on " " + string.
        std::string& dove = unita ? nome : dopo;
        dove += unita ? " " : ", ";
        dove += parola;
    }
    if (!punti && (m.punti == "6" || m.punti == "8")) dopo += ", " + m.punti + " punti";
    return nome + dopo;
}

std::string RicercaDi(const louis::Metadati& m) {
    std::string r;
    const std::pair<const char*, const std::string*> campi[] = {
        {"language", &m.lingua}, {"type", &m.tipo},     {"contraction", &m.contrazione},
        {"dots", &m.punti},      {"system", &m.sistema}, {"grade", &m.grado},
        {"region", &m.regione},  {"variant", &m.variante}};
    for (const auto& [chiave, valore] : campi)
        if (!valore->empty()) {
            if (!r.empty()) r += ' ';
            r += chiave;
            r += ':';
            r += *valore;
        }
    return r;
}

std::vector<VoceTabella> OrdinaTabelle(const std::vector<louis::Metadati>& metadati) {
    std::vector<VoceTabella> elenco;
    for (const louis::Metadati& m : metadati)
        elenco.push_back({{NomeItaliano(m), RicercaDi(m), m.file}, m});
    // Two tables of the same name are told apart by their files.
    std::map<std::string, int> quanti;
    for (const VoceTabella& v : elenco) ++quanti[minuscolo(v.tabella.nome)];
    for (VoceTabella& v : elenco)
        if (quanti[minuscolo(v.tabella.nome)] > 1) v.tabella.nome += " (" + nomeFile(v.tabella.file) + ")";
    std::stable_sort(elenco.begin(), elenco.end(), [](const VoceTabella& a, const VoceTabella& b) {
        const auto chiave = [](const VoceTabella& v) {
            const std::string lingua = v.tabella.nome.substr(0, v.tabella.nome.find_first_of(" ,"));
            // Literary braille before computer braille, within each language.
            return std::make_tuple(!italiana(v.metadati), lingua, v.metadati.tipo == "computer",
                                   v.tabella.nome);
        };
        return chiave(a) < chiave(b);
    });
    return elenco;
}

const VoceTabella* CercaNome(const std::vector<VoceTabella>& elenco, const std::string& nome) {
    const std::string cercato = minuscolo(nome);
    for (const VoceTabella& v : elenco)
        if (minuscolo(v.tabella.nome) == cercato) return &v;
    for (const VoceTabella& v : elenco)
        if (nomeFile(v.tabella.file) == nome) return &v;
    return nullptr;
}

const VoceTabella* CercaFile(const std::vector<VoceTabella>& elenco, const std::string& file) {
    for (const VoceTabella& v : elenco)
        if (v.tabella.file == file) return &v;
    return nullptr;
}

}  // namespace velmarin
