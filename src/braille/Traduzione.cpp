#include "Traduzione.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "DecodificaTesto.h"
#include "FilePiattaforma.h"
#include "Louis.h"
#include "PaginaCodici.h"
#include "RegoleItaliano.h"
#include "TestoPiattaforma.h"

namespace velmarin {

namespace {

// The hyphenation dictionary of a language among liblouis's tables: the one of its region when
// there is one (en-GB), else the first of the language's ("no" is written "nb" there).
std::string dizionario(std::string lingua, const std::string& regione) {
    lingua = lingua.substr(0, lingua.find('-'));
    if (lingua.empty()) return {};
    if (lingua == "no") lingua = "nb";
    std::string daRegione;
    if (const auto trattino = regione.find('-'); trattino != std::string::npos)
        daRegione = "hyph_" + lingua + "_" + regione.substr(trattino + 1) + ".dic";
    std::string scelto;
    std::error_code ec;
    for (const auto& voce :
         std::filesystem::directory_iterator(percorsoFile(louis::CartellaTabelle()), ec)) {
        const std::string nome = testoDelPercorso(voce.path().filename());
        const bool sua = nome.rfind("hyph_" + lingua + "_", 0) == 0 || nome == "hyph_" + lingua + ".dic";
        if (!sua || nome.size() < 4 || nome.compare(nome.size() - 4, 4, ".dic") != 0) continue;
        const std::string percorso = testoDelPercorso(voce.path());
        if (nome == daRegione) return percorso;
        if (scelto.empty() || percorso < scelto) scelto = percorso;
    }
    return scelto;
}

std::vector<std::string> righeDiRegole(std::string_view testo) {
    std::vector<std::string> regole;
    std::size_t inizio = 0;
    while (inizio < testo.size()) {
        std::size_t fine = testo.find('\n', inizio);
        if (fine == std::string_view::npos) fine = testo.size();
        std::string riga(testo.substr(inizio, fine - inizio));
        inizio = fine + 1;
        // A '#' anywhere starts a comment, so a rule cannot contain one itself. Trailing blanks go
        // afterwards, which makes a comment-only line empty and drops it below.
        if (const auto c = riga.find('#'); c != std::string::npos) riga.erase(c);
        while (!riga.empty() && (riga.back() == ' ' || riga.back() == '\t' || riga.back() == '\r'))
            riga.pop_back();
        if (!riga.empty()) regole.push_back(riga);
    }
    return regole;
}

}  // namespace

const std::vector<std::string>& RegoleItaliano() {
    static const std::vector<std::string> regole = righeDiRegole(kRegoleItaliano);
    return regole;
}

std::unique_ptr<TabellaPronta> TabellaPronta::Prepara(const std::string& file,
                                                      const std::string& lingua,
                                                      const std::string& regione,
                                                      std::string& errore) {
    auto t = std::unique_ptr<TabellaPronta>(new TabellaPronta);
    // The display table first: it makes the table's cells Unicode braille, which the layout reads
    // and the embosser's code turns into bytes.
    t->lista_ = louis::CartellaTabelle() + "unicode.dis," + file;
    // The hyphen in "it-" keeps out other codes that merely begin with "it".
    const bool italiano = lingua == "it" || lingua.rfind("it-", 0) == 0;
    errore = louis::Prepara(t->lista_, italiano ? RegoleItaliano() : std::vector<std::string>{});
    if (!errore.empty()) return nullptr;
    // Hyphenation is optional: if the dictionary does not compile with the table, the list is
    // cleared, sillabazione() answers false and words are simply not split.
    if (const std::string d = dizionario(lingua, regione); !d.empty()) {
        t->listaSillabe_ = file + "," + d;
        if (!louis::Prepara(t->listaSillabe_).empty()) t->listaSillabe_.clear();
    }
    // The table's own hyphen, when it gives one cell for "-".
    std::u32string celle;
    std::vector<int> posizioni;
    std::string ignorato;
    // A blank, several cells or a failed call leaves trattino_ at its default, kTrattinoBraille;
    // the message is discarded because this is no reason to refuse the table.
    if (louis::Traduci(t->lista_, U"-", celle, posizioni, true, ignorato) && celle.size() == 1 &&
        eCella(celle[0]) && celle[0] != kCellaVuota)
        t->trattino_ = celle[0];
    return t;
}

bool TabellaPronta::definito(char32_t c) {
    // Characters below 0x10000 are remembered in noti_ (0 not asked, 1 has a rule, 2 has none),
    // the rest in altri_. A failed call is remembered as "no rule" too.
    unsigned char* noto = c < noti_.size() ? &noti_[c] : nullptr;
    if (noto && *noto) return *noto == 1;
    if (!noto)
        if (const auto i = altri_.find(c); i != altri_.end()) return i->second;
    // Without a rule, liblouis drops the character in this mode and gives nothing.
    std::u32string celle;
    std::vector<int> posizioni;
    std::string errore;
    const char32_t uno[1] = {c};
    const bool si = louis::Traduci(lista_, std::u32string_view(uno, 1), celle, posizioni, true,
                                   errore) &&
                    !celle.empty();
    if (noto)
        *noto = si ? 1 : 2;
    else
        altri_.emplace(c, si);
    return si;
}

std::string TabellaPronta::sillabe(std::u32string_view parola) const {
    if (listaSillabe_.empty()) return {};
    return louis::Sillaba(listaSillabe_, parola);
}

Traduttore::Traduttore(TabellaPronta& tabella, std::size_t celle, std::size_t righe,
                       const CodiceEmbosser* codice, Scrivi scrivi, NumerazionePagine numerazione)
    : PagineScritte(celle, righe, numerazione,
                    [this](std::string_view numero, std::u32string& celle, std::string& errore) {
                        return celleNumero(numero, celle, errore);
                    },
                    tabella.trattino(), kTrattinoBraille, std::move(scrivi)),
      tabella_(tabella),
      codice_(codice) {}

// A number as the table writes it (the Italian and English tables: the number sign, then the
// digits' cells), blank cells and what is no cell left out.
bool Traduttore::celleNumero(std::string_view numero, std::u32string& celle,
                             std::string& errore) {
    std::u32string testo;
    for (char32_t cp : Utf8InCaratteri(numero))
        if (tabella_.definito(cp)) testo += cp;
    if (testo.size() > louis::kMassimoTesto) testo.resize(louis::kMassimoTesto);
    std::vector<int> posizioni;
    std::u32string fatte;
    if (!louis::Traduci(tabella_.lista(), testo, fatte, posizioni, false, errore)) return false;
    celle.clear();
    for (char32_t c : fatte)
        if (eCella(c) && c != kCellaVuota) celle += c;
    if (celle.empty()) {
        errore = "la tabella non gli dà nessuna cella";
        return false;
    }
    return true;
}

// What of the line came before a print page mark is translated first, in the print page before.
void Traduttore::completaRiga() {
    traduci(paragrafo_);
    paragrafo_.clear();
    enfasi_.clear();  // the typeforms go with the text they were given for
}

void Traduttore::testo(std::u32string_view testo, unsigned enfasi) {
    if (fermato_) return;
    avvia();
    if (fermato_) return;
    // liblouis's typeforms: italic 1, underline 2, bold 4.
    const unsigned short tipo = static_cast<unsigned short>(((enfasi & 1u) ? 1u : 0u) |
                                                            ((enfasi & 4u) ? 2u : 0u) |
                                                            ((enfasi & 2u) ? 4u : 0u));
    if (tipo != 0 && !conEnfasi_) {
        conEnfasi_ = true;
        enfasi_.assign(paragrafo_.size(), 0);
    }
    if (conEnfasi_) enfasi_.insert(enfasi_.end(), testo.size(), tipo);
    paragrafo_ += testo;
    spezzaParagrafo();
}

void Traduttore::testo(std::u32string_view testo) {
    if (fermato_) return;
    avvia();
    if (fermato_) return;
    if (conEnfasi_) enfasi_.insert(enfasi_.end(), testo.size(), 0);
    paragrafo_ += testo;
    spezzaParagrafo();
}

void Traduttore::spezzaParagrafo() {
    // Calls of bounded size: a long line goes in pieces that end at a space where it has one.
    while (!fermato_ && paragrafo_.size() > louis::kMassimoTesto) {
        std::size_t fine = paragrafo_.rfind(U' ', louis::kMassimoTesto - 1);
        fine = fine == std::u32string::npos || fine == 0 ? louis::kMassimoTesto : fine + 1;
        traduci(std::u32string_view(paragrafo_).substr(0, fine));
        paragrafo_.erase(0, fine);
        if (conEnfasi_) enfasi_.erase(enfasi_.begin(), enfasi_.begin() + static_cast<std::ptrdiff_t>(fine));
        // The lines laid out so far go on their way: a paragraph of any length never gathers.
        svuota(false);
    }
}

void Traduttore::fineRiga() {
    if (fermato_) return;
    avvia();
    if (fermato_) return;
    traduci(paragrafo_);
    paragrafo_.clear();
    enfasi_.clear();
    conEnfasi_ = false;
    if (fermato_) return;
    impaginatore_.fineParagrafo();
    if (!numeriFermi()) svuota(false);
}

void Traduttore::saltoPagina() {
    if (fermato_) return;
    avvia();
    if (fermato_) return;
    impaginatore_.saltoPagina();
    if (!numeriFermi()) svuota(false);
}

void Traduttore::fine() {
    if (fermato_) return;
    if (!paragrafo_.empty()) fineRiga();
    concludi();
}

void Traduttore::tralascia(char32_t c) {
    // The map holds each character's index in tralasciati_, which keeps first-seen order: ñ, €, ñ
    // gives (ñ, 2), (€, 1).
    const auto [i, nuovo] = indiceTralasciati_.emplace(c, tralasciati_.size());
    if (nuovo) tralasciati_.emplace_back(c, 0);
    ++tralasciati_[i->second].second;
}

void Traduttore::traduci(std::u32string_view pezzo) {
    if (pezzo.empty()) return;
    // What the table has no rule for is left out and counted, never spelled as '\xhhhh'.
    filtrato_.clear();
    enfasiFiltrata_.clear();
    // The piece is the head of paragrafo_: its typeforms are the head of enfasi_.
    const bool conEnfasi = conEnfasi_ && enfasi_.size() >= pezzo.size();
    for (std::size_t k = 0; k < pezzo.size(); ++k) {
        const char32_t c = pezzo[k];
        if (tabella_.definito(c)) {
            filtrato_ += c;
            if (conEnfasi) enfasiFiltrata_.push_back(enfasi_[k]);
        } else {
            tralascia(c);
        }
    }
    if (!louis::Traduci(tabella_.lista(), filtrato_, celle_, posizioni_, false, errore_,
                        enfasiFiltrata_)) {
        fermato_ = true;
        return;
    }
    // A table may pass a character through as it is: no cell, so it is left out too.
    std::size_t scritte = 0;
    for (std::size_t k = 0; k < celle_.size(); ++k) {
        if (!eCella(celle_[k])) {
            const auto origine = static_cast<std::size_t>(posizioni_[k]);
            tralascia(origine < filtrato_.size() ? filtrato_[origine] : celle_[k]);
            continue;
        }
        celle_[scritte] = celle_[k];
        posizioni_[scritte] = posizioni_[k];
        ++scritte;
    }
    celle_.resize(scritte);
    posizioni_.resize(scritte);

    const Sillabatore sillabe = [this](std::size_t inizio, std::size_t fine) {
        std::vector<std::size_t> punti;
        if (!tabella_.sillabazione() || inizio >= fine) return punti;
        const auto da = static_cast<std::size_t>(posizioni_[inizio]);
        const std::size_t a =
            fine < posizioni_.size() ? static_cast<std::size_t>(posizioni_[fine]) : filtrato_.size();
        if (da >= a || a > filtrato_.size()) return punti;
        const std::string dove = tabella_.sillabe(std::u32string_view(filtrato_).substr(da, a - da));
        // A split before character k is one before the first cell made from it.
        std::size_t cella = inizio;
        for (std::size_t k = 1; k < dove.size(); ++k) {
            if (dove[k] != '1') continue;
            const std::size_t carattere = da + k;
            while (cella < fine && static_cast<std::size_t>(posizioni_[cella]) < carattere) ++cella;
            if (cella >= fine) break;
            if (cella > inizio && (punti.empty() || punti.back() != cella - inizio))
                punti.push_back(cella - inizio);
        }
        return punti;
    };
    impaginatore_.aggiungi(celle_, sillabe);
    numeriFermi();
}

void Traduttore::riga(const RigaBraille& riga) {
    if (fermato_) return;
    if (riga.rientro > 0) {
        if (!codice_) {
            for (std::size_t k = 0; k < riga.rientro; ++k) uscita_ += CarattereInUtf8(kCellaVuota);
        } else {
            uscita_.append(riga.rientro, static_cast<char>(codice_->byte(0)));
        }
    }
    for (char32_t c : riga.celle) {
        if (!codice_) {
            uscita_ += CarattereInUtf8(c);
            continue;
        }
        const int b = codice_->byte(static_cast<unsigned>(c - kCellaVuota));
        if (b < 0) {
            // Never some other cell in its place.
            errore_ = "la cella " + DescriviCella(c) +
                      " non ha un codice nella tabella dell'embosser scelta";
            fermato_ = true;
            return;
        }
        uscita_ += static_cast<char>(b);
    }
    uscita_ += "\r\n";
}

std::string DescriviCella(char32_t cella) {
    std::string s = CarattereInUtf8(cella) + " (";
    const unsigned punti = static_cast<unsigned>(cella - kCellaVuota);
    if (punti == 0) return s + "cella vuota)";
    s += "punti";
    for (unsigned d = 0; d < 8; ++d)
        if (punti & (1u << d)) {
            s += ' ';
            s += std::to_string(d + 1);
        }
    return s + ")";
}

std::string DescriviCarattere(char32_t c) {
    if (CarattereInvisibile(c)) return PuntoDiCodice(c);
    return "«" + CarattereInUtf8(c) + "» (" + PuntoDiCodice(c) + ")";
}

ProduttoreInvio::Esito TraduciFile(const std::string& percorso, Codifica codifica,
                                   const PaginaCodici& pagina, Traduttore& traduttore,
                                   Progresso* progresso, std::string& motivo) {
    using Esito = ProduttoreInvio::Esito;
    FileLettura file;
    if (std::string perche = file.apri(percorso); !perche.empty()) {
        motivo = std::move(perche);
        return Esito::FileIlleggibile;
    }
    // The text as it was when opened: a file that grows meanwhile still ends.
    file.soloDimensioneIniziale();
    DecodificatoreTesto decodificatore(codifica, pagina);
    Pulizia pulizia(traduttore);
    std::vector<char> blocco(64 * 1024);
    std::u32string caratteri;
    std::uintmax_t letti = 0;
    while (!traduttore.fermato()) {
        const std::ptrdiff_t n = file.leggi(blocco.data(), blocco.size());
        if (n < 0) {
            motivo = file.motivo();
            return Esito::FileIlleggibile;
        }
        if (n == 0) {
            caratteri.clear();
            decodificatore.concludi(caratteri);
            pulizia.aggiungi(caratteri);
            pulizia.fine();
            traduttore.fine();
            break;
        }
        caratteri.clear();
        decodificatore.decodifica(std::string_view(blocco.data(), static_cast<std::size_t>(n)),
                                  caratteri);
        pulizia.aggiungi(caratteri);
        letti += static_cast<std::uintmax_t>(n);
        if (progresso && !progresso->avanza(letti, file.dimensione())) return Esito::Annullato;
    }
    if (traduttore.fermato() && !traduttore.errore().empty()) {
        motivo = traduttore.errore();
        return Esito::NonProdotto;
    }
    return Esito::Fatto;
}

}  // namespace velmarin
