#include "RiconoscimentoCodice.h"

#include <algorithm>
#include <map>

namespace velmarin {

namespace {

// The order in which codes are tried when two split the candidates equally well: ASCII first,
// whose characters every code page shows alike, then the rest.
const std::vector<int>& ordineCodici() {
    static const std::vector<int> ordine = [] {
        std::vector<int> o;
        for (int c = kPrimoCodiceChiesto; c <= 126; ++c) o.push_back(c);
        for (int c = 128; c <= 255; ++c) o.push_back(c);
        o.push_back(127);
        return o;
    }();
    return ordine;
}

std::string minuscolo(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// The character that begins at s[i], whole (a UTF-8 sequence is not cut in two).
std::string_view carattereA(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return s.substr(i, n);
}

bool separatore(char c) {
    return c == ' ' || c == '\t' || c == '-' || c == ',' || c == '.' || c == '+' || c == '/' ||
           c == ';';
}

std::string elenco(const std::vector<std::string>& nomi) {
    std::string s;
    for (std::size_t i = 0; i < nomi.size(); ++i)
        s += (i == 0 ? "" : i + 1 == nomi.size() ? " e " : ", ") + nomi[i];
    return s;
}

std::string celle(int n) { return std::to_string(n) + (n == 1 ? " cella" : " celle"); }

}  // namespace

RispostaCella LeggiRisposta(std::string_view testo) {
    RispostaCella r;
    const std::string t = minuscolo(testo);
    const auto inizio = t.find_first_not_of(" \t\r\n");
    if (inizio == std::string::npos) {
        r.tipo = RispostaCella::Tipo::Punti;  // nothing typed: the blank cell
        return r;
    }
    const std::string_view parole =
        std::string_view(t).substr(inizio, t.find_last_not_of(" \t\r\n") - inizio + 1);
    std::string senzaSpazi;
    for (char c : parole)
        if (c != ' ' && c != '\t') senzaSpazi += c;
    if (senzaSpazi == "nonso") {
        r.tipo = RispostaCella::Tipo::NonSo;
        return r;
    }
    bool zero = false, altri = false;
    for (std::size_t i = 0; i < parole.size(); ++i) {
        const char c = parole[i];
        if (separatore(c)) continue;
        if (c == '0') {
            zero = true;
            continue;
        }
        if (c == '9') {
            r.errore = "Il punto 9 non c'è: i punti di una cella vanno da 1 a 8.";
            return r;
        }
        if (c < '1' || c > '8') {
            // Appended piece by piece: GCC 12's -O3 warns falsely (-Wrestrict) on a literal
            // joined to a temporary string.
            std::string errore(1, '"');
            errore += carattereA(parole, i);
            errore += "\" non è il numero di un punto: scrivere i numeri dei punti da 1 a 8, per "
                        "esempio 1246, 0 per la cella vuota, o non so.";
            r.errore = std::move(errore);
            return r;
        }
        const unsigned bit = 1u << (c - '1');
        if (r.punti & bit) {
            r.errore = std::string("Il punto ") + c + " è scritto due volte: ogni punto va scritto "
                       "una volta sola.";
            return r;
        }
        r.punti |= bit;
        altri = true;
    }
    if (zero && altri) {
        r.punti = 0;
        r.errore = "0 va scritto da solo: vuol dire la cella vuota, senza punti.";
        return r;
    }
    r.tipo = RispostaCella::Tipo::Punti;
    return r;
}

std::vector<std::pair<int, std::string>> LeggiRisposte(std::string_view testo,
                                                       std::string& errore) {
    std::vector<std::pair<int, std::string>> risposte;
    std::size_t inizio = 0;
    for (;;) {
        const std::size_t virgola = testo.find(',', inizio);
        const std::string_view pezzo = testo.substr(inizio, virgola - inizio);
        const std::size_t uguale = pezzo.find('=');
        if (uguale == std::string_view::npos) {
            if (risposte.empty()) {
                errore = "manca \"=\" in \"";
                errore += pezzo;
                errore += "\": ogni risposta è il codice, =, e i punti, per esempio 36=1246";
                return {};
            }
            risposte.back().second += ',';
            risposte.back().second += pezzo;
        } else {
            std::string numero(pezzo.substr(0, uguale));
            numero.erase(0, numero.find_first_not_of(' '));
            numero.erase(numero.find_last_not_of(' ') + 1);
            int codice = -1;
            if (!numero.empty() && numero.size() <= 3 &&
                numero.find_first_not_of("0123456789") == std::string::npos)
                codice = std::stoi(numero);
            if (codice < kPrimoCodiceChiesto || codice > 255) {
                errore = "\"" + numero + "\" non è un codice della tabella da " +
                         std::to_string(kPrimoCodiceChiesto) + " a 255";
                return {};
            }
            for (const auto& r : risposte)
                if (r.first == codice) {
                    errore = "il codice " + numero + " ha due risposte";
                    return {};
                }
            risposte.emplace_back(codice, std::string(pezzo.substr(uguale + 1)));
        }
        if (virgola == std::string_view::npos) break;
        inizio = virgola + 1;
    }
    return risposte;
}

std::string PuntiInTesto(unsigned punti) {
    std::string s;
    for (int p = 0; p < 8; ++p)
        if (punti & (1u << p)) s += static_cast<char>('1' + p);
    return s.empty() ? "0" : s;
}

RiconoscimentoCodice::RiconoscimentoCodice(const std::vector<CodiceCandidato>& candidati) {
    for (const CodiceCandidato& c : candidati) {
        nomi_.push_back(c.nome);
        traducibili_.push_back(c.traducibile);
        letture_.push_back({nomi_.size() - 1, false, c.celle});
        Lettura sei{nomi_.size() - 1, true, c.celle};
        bool ottoPunti = false;
        for (int codice = kPrimoCodiceChiesto; codice <= 255; ++codice) {
            int& cella = sei.celle[static_cast<std::size_t>(codice)];
            if (cella > 0x3F) ottoPunti = true;
            if (cella >= 0) cella &= 0x3F;
        }
        if (ottoPunti) letture_.push_back(sei);
    }
}

bool RiconoscimentoCodice::chiesto(int codice) const {
    return std::find(chiesti_.begin(), chiesti_.end(), codice) != chiesti_.end();
}

std::vector<const RiconoscimentoCodice::Lettura*> RiconoscimentoCodice::possibili() const {
    std::vector<const Lettura*> p;
    for (const Lettura& l : letture_)
        if (l.diverse == 0) p.push_back(&l);
    return p;
}

std::vector<std::string> RiconoscimentoCodice::nomiDi(
    const std::vector<const Lettura*>& letture) const {
    std::vector<bool> visto(nomi_.size(), false);
    for (const Lettura* l : letture) visto[l->nome] = true;
    std::vector<std::string> nomi;
    for (std::size_t i = 0; i < nomi_.size(); ++i)
        if (visto[i]) nomi.push_back(nomi_[i]);
    return nomi;
}

std::optional<int> RiconoscimentoCodice::domanda() const { return migliore(false); }

std::optional<int> RiconoscimentoCodice::migliore(bool ancheSaltati) const {
    const std::vector<const Lettura*> restano = possibili();
    const std::size_t nomi = nomiDi(restano).size();
    if (nomi < 2) return std::nullopt;
    // The code whose answer leaves, on average, the fewest codes by name: the sum of the squares
    // of the groups its cells make (a reading without a cell there stays in every group). A code
    // that only tells the two readings of one code apart is no use.
    std::optional<int> migliore;
    std::size_t punteggioMigliore = 0;
    for (int codice : ordineCodici()) {
        if (chiesto(codice) && !(ancheSaltati && std::find(saltati_.begin(), saltati_.end(),
                                                           codice) != saltati_.end()))
            continue;
        std::map<int, std::vector<bool>> gruppi;
        std::vector<bool> senza(nomi_.size(), false);
        for (const Lettura* l : restano) {
            const int cella = l->celle[static_cast<std::size_t>(codice)];
            if (cella < 0) {
                senza[l->nome] = true;
            } else {
                auto& g = gruppi[cella];
                g.resize(nomi_.size(), false);
                g[l->nome] = true;
            }
        }
        std::size_t punteggio = 0, piuGrande = 0;
        for (auto& [cella, g] : gruppi) {
            std::size_t n = 0;
            for (std::size_t i = 0; i < g.size(); ++i) n += g[i] || senza[i];
            punteggio += n * n;
            piuGrande = std::max(piuGrande, n);
        }
        if (piuGrande >= nomi) continue;  // every answer leaves them all
        if (!migliore || punteggio < punteggioMigliore) {
            migliore = codice;
            punteggioMigliore = punteggio;
        }
    }
    return migliore;
}

std::string RiconoscimentoCodice::rispondi(int codice, std::string_view testo) {
    const RispostaCella r = LeggiRisposta(testo);
    switch (r.tipo) {
    case RispostaCella::Tipo::Errata: return r.errore;
    case RispostaCella::Tipo::NonSo: salta(codice); return {};
    case RispostaCella::Tipo::Punti: rispondiPunti(codice, r.punti); return {};
    }
    return {};
}

void RiconoscimentoCodice::rispondiPunti(int codice, unsigned punti) {
    if (codice < 0 || codice > 255) return;
    chiesti_.push_back(codice);
    ++risposte_;
    for (Lettura& l : letture_) {
        const int cella = l.celle[static_cast<std::size_t>(codice)];
        if (cella >= 0 && static_cast<unsigned>(cella) != punti) ++l.diverse;
    }
}

void RiconoscimentoCodice::salta(int codice) {
    chiesti_.push_back(codice);
    saltati_.push_back(codice);
}

EsitoRiconoscimento RiconoscimentoCodice::esito() const {
    EsitoRiconoscimento e;
    e.risposte = risposte_;
    const std::vector<const Lettura*> restano = possibili();
    e.codici = nomiDi(restano);
    auto conserva = [&] {
        for (const std::string& nome : e.codici)
            for (std::size_t i = 0; i < nomi_.size(); ++i)
                if (nomi_[i] == nome && traducibili_[i] && e.daConservare.empty())
                    e.daConservare = nome;
    };
    if (e.codici.size() == 1) {
        e.tipo = EsitoRiconoscimento::Tipo::Trovato;
        conserva();
        return e;
    }
    if (!e.codici.empty()) {
        e.tipo = EsitoRiconoscimento::Tipo::Uguali;
        // Alike: read the same way, no printed code tells them apart.
        e.identici = true;
        for (const Lettura* a : restano)
            for (const Lettura* b : restano)
                if (a->seiPunti == b->seiPunti &&
                    !std::equal(a->celle.begin() + kPrimoCodiceChiesto, a->celle.end(),
                                b->celle.begin() + kPrimoCodiceChiesto))
                    e.identici = false;
        if (e.identici) conserva();
        if (const auto c = migliore(true)) e.daChiedere = *c;
        return e;
    }
    e.tipo = EsitoRiconoscimento::Tipo::Nessuno;
    if (letture_.empty()) return e;
    e.diverse = std::min_element(letture_.begin(), letture_.end(), [](const auto& a, const auto& b) {
                    return a.diverse < b.diverse;
                })->diverse;
    std::vector<const Lettura*> vicine;
    for (const Lettura& l : letture_)
        if (l.diverse == e.diverse) vicine.push_back(&l);
    e.codici = nomiDi(vicine);
    return e;
}

std::string TestoDomanda(int codice, const PaginaCodici& pagina) {
    std::string carattere;
    if (codice >= 33 && codice <= 126) {
        carattere = std::string(1, static_cast<char>(codice));
    } else if (codice >= 0 && codice <= 255) {
        const char32_t c = pagina.carattere(static_cast<unsigned char>(codice));
        // A character that shows nothing, or looks like a space, is better left unnamed.
        if (c != PaginaCodici::kNessunCarattere && !CarattereInvisibile(c) && c != U'\u00A0')
            carattere = CarattereInUtf8(c);
    }
    return "Quali punti ha la cella del codice " + std::to_string(codice) +
           (carattere.empty() ? "" : " (" + carattere + ")") +
           "? Scrivere i numeri dei punti, per esempio 4, o 0 per la cella vuota. Se la cella non "
           "si legge: non so.";
}

std::string TestoEsito(const EsitoRiconoscimento& esito) {
    const std::string indicate =
        esito.risposte == 1 ? "all'unica cella indicata" : "a tutte le " + celle(esito.risposte) +
                                                               " indicate";
    // Some codes leave cells without a byte, or put them on the bytes of line and page ends.
    const std::string nonTraducibile =
        " Questo codice però non dà un byte a ogni cella di 6 punti: Velmarin non può tradurre in "
        "braille per questo embosser.";
    if (esito.risposte == 0 && esito.tipo != EsitoRiconoscimento::Tipo::Trovato)
        return "Non è stata indicata nessuna cella: il codice dell'embosser non si può "
               "riconoscere.";
    switch (esito.tipo) {
    case EsitoRiconoscimento::Tipo::Trovato:
        return "Il codice dell'embosser è " + esito.codici.front() + ": corrisponde " + indicate +
               "." + (esito.daConservare.empty() ? nonTraducibile : "");
    case EsitoRiconoscimento::Tipo::Uguali:
        if (esito.identici)
            return "Corrispondono " + indicate + " " + std::to_string(esito.codici.size()) +
                   " codici uguali in ogni cella: " + elenco(esito.codici) +
                   ". Per l'embosser sono lo stesso codice" +
                   (esito.daConservare.empty() ? "." + nonTraducibile
                                               : ": va bene " + esito.daConservare + ".");
        return "Corrispondono " + indicate + " " + std::to_string(esito.codici.size()) +
               " codici, uguali in ogni codice chiesto: " + elenco(esito.codici) +
               ". Per sceglierne uno serve anche la cella del codice " +
               std::to_string(esito.daChiedere) + ".";
    case EsitoRiconoscimento::Tipo::Nessuno:
        if (esito.codici.empty())
            return "Non c'è nessun codice dell'embosser con cui confrontare le risposte.";
        return "Nessun codice dell'embosser corrisponde " + indicate + ". " +
               (esito.codici.size() == 1
                    ? "Il più vicino è " + esito.codici.front() + ", diverso in "
                    : "I più vicini sono " + elenco(esito.codici) + ", diversi in ") +
               celle(esito.diverse) + " su " + std::to_string(esito.risposte) +
               ". Controllare le celle sulla tabella stampata (le lettere prima di ogni cella "
               "sono il numero del codice: a per 1, j per 0) e rifare il riconoscimento; se le "
               "risposte sono giuste, l'embosser usa un codice che liblouis non conosce.";
    }
    return {};
}

std::string TestoConserva(const std::string& codice) {
    return "Conservare " + codice + " come codice dell'embosser nelle impostazioni? Carica File "
           "e la riga di comando lo useranno da ora per il braille.\r\nInvio lo conserva, Esc "
           "lascia il codice di ora.";
}

}  // namespace velmarin
