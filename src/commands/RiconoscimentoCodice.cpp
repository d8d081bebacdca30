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
std::string carattereA(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return std::string(s.substr(i, n));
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
            r.errore = "\"" + carattereA(parole, i) +
                       "\" non è il numero di un punto: scrivere i numeri dei punti da 1 a 8, per "
                       "esempio 1246, 0 per la cella vuota, o non so.";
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
                errore = "manca \"=\" in \"" + std::string(pezzo) +
                         "\": ogni risposta è il codice, =, e i punti, per esempio 36=1246";
                return {};
            }
            risposte.back().second += "," + std::string(pezzo);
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

RiconoscimentoCodice::RiconoscimentoCodice(std::vector<CodiceCandidato> candidati)
    : candidati_(std::move(candidati)), diverse_(candidati_.size(), 0) {}

bool RiconoscimentoCodice::chiesto(int codice) const {
    return std::find(chiesti_.begin(), chiesti_.end(), codice) != chiesti_.end();
}

std::optional<int> RiconoscimentoCodice::domanda() const {
    std::vector<std::size_t> possibili;
    for (std::size_t i = 0; i < candidati_.size(); ++i)
        if (possibile(i)) possibili.push_back(i);
    if (possibili.size() < 2) return std::nullopt;
    // The code whose answer leaves, on average, the fewest candidates: the sum of the squares
    // of the groups its cells make (a candidate without a cell there stays in every group).
    std::optional<int> migliore;
    long long punteggioMigliore = 0;
    for (int codice : ordineCodici()) {
        if (chiesto(codice)) continue;
        std::map<int, long long> gruppi;
        long long senza = 0;
        for (std::size_t i : possibili) {
            const int cella = candidati_[i].celle[static_cast<std::size_t>(codice)];
            if (cella < 0)
                ++senza;
            else
                ++gruppi[cella];
        }
        if (gruppi.size() < 2) continue;  // every answer leaves them all
        long long punteggio = 0;
        for (const auto& [cella, n] : gruppi) punteggio += (n + senza) * (n + senza);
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
    for (std::size_t i = 0; i < candidati_.size(); ++i) {
        const int cella = candidati_[i].celle[static_cast<std::size_t>(codice)];
        if (cella >= 0 && static_cast<unsigned>(cella) != punti) ++diverse_[i];
    }
}

void RiconoscimentoCodice::salta(int codice) { chiesti_.push_back(codice); }

std::vector<std::string> RiconoscimentoCodice::rimasti() const {
    std::vector<std::string> nomi;
    for (std::size_t i = 0; i < candidati_.size(); ++i)
        if (possibile(i)) nomi.push_back(candidati_[i].nome);
    return nomi;
}

EsitoRiconoscimento RiconoscimentoCodice::esito() const {
    EsitoRiconoscimento e;
    e.risposte = risposte_;
    std::vector<std::size_t> possibili;
    for (std::size_t i = 0; i < candidati_.size(); ++i)
        if (possibile(i)) possibili.push_back(i);
    if (possibili.size() == 1) {
        e.tipo = EsitoRiconoscimento::Tipo::Trovato;
        e.codici = {candidati_[possibili[0]].nome};
        return e;
    }
    if (!possibili.empty()) {
        e.tipo = EsitoRiconoscimento::Tipo::Uguali;
        e.identici = true;
        for (std::size_t i : possibili) {
            e.codici.push_back(candidati_[i].nome);
            for (int c = kPrimoCodiceChiesto; c <= 255; ++c)
                if (candidati_[i].celle[static_cast<std::size_t>(c)] !=
                    candidati_[possibili[0]].celle[static_cast<std::size_t>(c)])
                    e.identici = false;
        }
        return e;
    }
    e.tipo = EsitoRiconoscimento::Tipo::Nessuno;
    if (candidati_.empty()) return e;
    e.diverse = *std::min_element(diverse_.begin(), diverse_.end());
    for (std::size_t i = 0; i < candidati_.size(); ++i)
        if (diverse_[i] == e.diverse) e.codici.push_back(candidati_[i].nome);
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
    if (esito.risposte == 0 && esito.tipo != EsitoRiconoscimento::Tipo::Trovato)
        return "Non è stata indicata nessuna cella: il codice dell'embosser non si può "
               "riconoscere.";
    switch (esito.tipo) {
    case EsitoRiconoscimento::Tipo::Trovato:
        return "Il codice dell'embosser è " + esito.codici.front() + ": corrisponde " + indicate +
               ".";
    case EsitoRiconoscimento::Tipo::Uguali:
        if (esito.identici)
            return "Corrispondono " + indicate + " " + std::to_string(esito.codici.size()) +
                   " codici uguali in ogni cella: " + elenco(esito.codici) +
                   ". Per l'embosser sono lo stesso codice: va bene " + esito.codici.front() + ".";
        return "Corrispondono " + indicate + " " + std::to_string(esito.codici.size()) +
               " codici, uguali in ogni codice chiesto: " + elenco(esito.codici) +
               ". Per sceglierne uno, rifare il riconoscimento rispondendo anche ai codici "
               "saltati.";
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
           "e la riga di comando lo useranno da ora per il braille.\r\nOK lo conserva, Annulla "
           "lascia il codice di ora.";
}

}  // namespace velmarin
