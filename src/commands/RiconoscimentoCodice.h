// The guided recognition of the embosser's code from its embossed calibration table: the user
// says which dots the cell of a code has, and each next code asked is the one that best splits
// the display tables still possible, until one is left, or a few that no code tells apart, or
// none. The texts the window's dialog and the command line both show.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Braille.h"
#include "PaginaCodici.h"

namespace velmarin {

inline constexpr const char* kTitoloRiconoscimento = "Riconosci il codice dell'embosser";
// The codes the calibration table prints and a question may be about: 33 to 255 (32 is the
// blank of every code).
inline constexpr int kPrimoCodiceChiesto = 33;

// An answer as typed: the dots in any order, with or without separators; "0" or nothing for a
// blank cell; "non so" to skip the code.
struct RispostaCella {
    enum class Tipo { Punti, NonSo, Errata };
    Tipo tipo = Tipo::Errata;
    unsigned punti = 0;  // bit 0 = dot 1 ... bit 7 = dot 8
    std::string errore;  // for Errata: what is wrong and how to answer, one sentence
};
RispostaCella LeggiRisposta(std::string_view testo);

// The answers given at once, "36=1246,64=4,96=0": each code with its answer as typed (a comma
// inside an answer, "36=1,2,4,6", is one of its separators). Empty with the reason in `errore`
// when a code is not one of 33-255, is given twice, or a piece has no "=".
std::vector<std::pair<int, std::string>> LeggiRisposte(std::string_view testo,
                                                       std::string& errore);

// A cell as the answers write it: "1246", "0" for the blank one.
std::string PuntiInTesto(unsigned punti);

struct EsitoRiconoscimento {
    enum class Tipo { Trovato, Uguali, Nessuno };
    Tipo tipo = Tipo::Nessuno;
    // Trovato: the one code; Uguali: the codes that agree with every answer and that the
    // questions still possible cannot tell apart; Nessuno: the closest ones.
    std::vector<std::string> codici;
    // Uguali: they are identical on every code the table prints (any of them does).
    bool identici = false;
    // Uguali and not identici: the code whose cell would best tell them apart.
    int daChiedere = 0;
    int risposte = 0;  // the cells answered (skipped codes aside)
    int diverse = 0;   // Nessuno: the cells in which the closest differ from the answers
    // Trovato, or Uguali and identici: the code to keep, the first the translation can use;
    // empty when none can.
    std::string daConservare;
};

// A code with cells of 8 dots is read two ways: as an 8-dot embosser embosses it, and as a 6-dot
// one does, which leaves dots 7 and 8 out. An answer with dot 7 or 8 rules the second out.
class RiconoscimentoCodice {
public:
    explicit RiconoscimentoCodice(const std::vector<CodiceCandidato>& candidati);

    // The code to ask about next; nullopt once the recognition has its result.
    std::optional<int> domanda() const;
    // The answer for `codice`, as typed: empty when it was taken, else the reason to ask again.
    std::string rispondi(int codice, std::string_view testo);
    void rispondiPunti(int codice, unsigned punti);
    void salta(int codice);

    // The questions answered or skipped so far.
    int domande() const { return static_cast<int>(chiesti_.size()); }
    EsitoRiconoscimento esito() const;

private:
    struct Lettura {
        std::size_t nome;  // in nomi_ and traducibili_
        bool seiPunti;     // as a 6-dot embosser embosses it
        std::array<int, 256> celle;
        int diverse = 0;   // the answers it disagrees with
    };
    bool chiesto(int codice) const;
    // The code that best splits the codes still possible, among those not answered (and not
    // skipped, unless `ancheSaltati`).
    std::optional<int> migliore(bool ancheSaltati) const;
    std::vector<const Lettura*> possibili() const;
    // The names among these readings, each once, in the candidates' order.
    std::vector<std::string> nomiDi(const std::vector<const Lettura*>& letture) const;

    std::vector<std::string> nomi_;
    std::vector<bool> traducibili_;
    std::vector<Lettura> letture_;
    std::vector<int> chiesti_;  // answered or skipped
    std::vector<int> saltati_;
    int risposte_ = 0;
};

// "Quali punti ha la cella del codice 64 (@)? Scrivere i numeri dei punti, per esempio 4, o 0
// per la cella vuota; non so per saltare il codice." The character as `pagina` shows it.
std::string TestoDomanda(int codice, const PaginaCodici& pagina);
// What the recognition found, and what to do next.
std::string TestoEsito(const EsitoRiconoscimento& esito);
// The question whether to keep the code found as the embosser's code.
std::string TestoConserva(const std::string& codice);

}  // namespace velmarin
