// The main window as data, read by every window that shows it (Qt, Win32) and by the command
// line for the boxes' default texts: each control's name, kind, place in twips, caption or default
// text, tab order and role, and the client area.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "Finestra.h"

namespace velmarin {

enum class TipoControllo {
    Etichetta, Casella, ElencoStampanti, ElencoBraille, Pulsante,
    ElencoScelte,  // a list of fixed items, not editable (the place of the page number)
    Spunta,        // a check box; its caption names it, its text "1" when checked at first
};
// The default button takes Enter, the cancel button Esc.
enum class RuoloPulsante { Nessuno, Predefinito, Annulla };

struct ControlloFinestra {
    const char* nome;
    TipoControllo tipo;
    int sinistra, alto, larghezza, altezza;  // twips, from the client area's top left corner
    const char* testo;  // caption (its access key after "&") or default text (UTF-8)
    int ordineTab;
    RuoloPulsante ruolo = RuoloPulsante::Nessuno;
    // The braille translation's, which only a window with liblouis shows.
    bool traduzione = false;
    const char* didascalia = nullptr;  // a check box's caption (its access key after "&")
};

// The items of the list of the page number's place, each with the word the settings file and
// the command line use for it; the first is the default.
struct VoceScelta {
    const char* valore;
    const char* testo;
};
inline constexpr VoceScelta kVociNumeriPagina[] = {
    {"alto", "In alto"}, {"basso", "In basso"}, {"no", "Nessuno"}};

// The first item of the list of braille tables, its default: no translation at all.
inline constexpr const char* kNessunaTraduzione = "Nessuna traduzione";
// The list's last item until its tables are known: what a screen reader hears there meanwhile.
inline constexpr const char* kRicercaTabelle = "Ricerca delle tabelle…";

// The client area, in twips (1/1440 inch).
inline constexpr int kLarghezzaTwips = 6240;
inline constexpr int kAltezzaTwips = 4620;

// In the order in which the windows create them: each label just before the box it names, which
// is where a screen reader looks for a box's name and where a label's access key sends the focus.
// Labels take no focus, so among the others this order is also the tab order.
inline constexpr ControlloFinestra kControlliFinestra[] = {
    {"ComboStampanti", TipoControllo::ElencoStampanti, 567, 567, 2835, 315, "", 0},
    {"LblCaratteri", TipoControllo::Etichetta, 283, 1701, 1417, 495, "C&aratteri per Riga", 7},
    {"TxtCaratteri", TipoControllo::Casella, 1814, 1701, 567, 495, "29", 1},
    {"LblRighe", TipoControllo::Etichetta, 2551, 1701, 1417, 495, "&Righe per Pagina", 8},
    {"TxtRighe", TipoControllo::Casella, 4082, 1701, 567, 495, "27", 2},
    {"lblCopie", TipoControllo::Etichetta, 283, 2268, 1417, 495, "C&opie da stampare", 9},
    {"txtCopie", TipoControllo::Casella, 1814, 2268, 567, 495, "1", 3},
    // In the copies row's free space, right of its box, the table of the braille translation.
    {"LblBraille", TipoControllo::Etichetta, 2551, 2268, 851, 495, "&Braille", 10,
     RuoloPulsante::Nessuno, true},
    {"ComboBraille", TipoControllo::ElencoBraille, 3402, 2268, 2551, 315, kNessunaTraduzione, 4,
     RuoloPulsante::Nessuno, true},
    // The braille pages' numbers: a row of their own in the free space below the copies row,
    // in the columns of the boxes above it, and a row of check boxes below the buttons; each
    // control in the tab order where it stands.
    {"LblNumeriPagina", TipoControllo::Etichetta, 283, 2835, 1417, 495, "&Numeri pagina", 11,
     RuoloPulsante::Nessuno, true},
    {"ComboNumeriPagina", TipoControllo::ElencoScelte, 1814, 2835, 1077, 315, "In alto", 5,
     RuoloPulsante::Nessuno, true},
    {"LblPrimaPagina", TipoControllo::Etichetta, 2948, 2835, 1077, 495, "Pr&ima pagina", 12,
     RuoloPulsante::Nessuno, true},
    {"TxtPrimaPagina", TipoControllo::Casella, 4082, 2835, 567, 315, "1", 6,
     RuoloPulsante::Nessuno, true},
    {"cmdCaricaFile", TipoControllo::Pulsante, 283, 3402, 1701, 495, "&Carica File", 7},
    {"CmdStampa", TipoControllo::Pulsante, 2268, 3402, 1701, 495, "&Stampa Tabella", 8,
     RuoloPulsante::Predefinito},
    {"CmdChiudi", TipoControllo::Pulsante, 4252, 3402, 1701, 495, "C&hiudi", 9,
     RuoloPulsante::Annulla},
    {"ChkPagineStampa", TipoControllo::Spunta, 283, 4025, 3402, 315, "1", 10,
     RuoloPulsante::Nessuno, true, "Numeri delle pagine di s&tampa"},
    {"ChkFronteRetro", TipoControllo::Spunta, 3969, 4025, 1984, 315, "", 11,
     RuoloPulsante::Nessuno, true, "&Fronte e retro"},
    // Right of the printer box: the guided recognition of the embosser's code, which needs the
    // display tables of the braille translation.
    {"CmdRiconosci", TipoControllo::Pulsante, 3685, 477, 2268, 495, "Riconosci co&dice", 12,
     RuoloPulsante::Nessuno, true},
};
inline constexpr std::size_t kNumeroControlli = std::size(kControlliFinestra);

// The printer box has no visible label: both windows give it this name for screen readers, and an
// invisible label with this caption. The key of a label that is not shown reaches nothing, so the
// windows bind the printer box's access key themselves.
inline constexpr const char* kNomeElencoStampanti = "Stampante";
inline constexpr const char* kEtichettaElencoStampanti = "Stam&pante";

// A caption's access key: the letter after its "&" ("&&" is a plain "&"), in upper case; 0 when
// it has none.
constexpr char tastoAccesso(std::string_view testo) {
    for (std::size_t i = 0; i + 1 < testo.size(); ++i) {
        if (testo[i] != '&') continue;
        if (testo[i + 1] != '&') {
            const char c = testo[i + 1];
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        ++i;
    }
    return 0;
}

// A caption's words as a screen reader names the control: without the "&" of its access key.
inline std::string senzaTastoAccesso(std::string_view testo) {
    std::string parole;
    for (std::size_t i = 0; i < testo.size(); ++i) {
        if (testo[i] == '&' && i + 1 < testo.size()) ++i;
        parole += testo[i];
    }
    return parole;
}

constexpr const ControlloFinestra& controlloFinestra(std::string_view nome) {
    for (const auto& c : kControlliFinestra)
        if (nome == c.nome) return c;
    return kControlliFinestra[0];
}

// The row of one of the controls whose text the commands read.
constexpr const ControlloFinestra& controlloFinestra(Controllo c) {
    switch (c) {
    case Controllo::ComboStampanti: return controlloFinestra("ComboStampanti");
    case Controllo::TxtCaratteri: return controlloFinestra("TxtCaratteri");
    case Controllo::TxtRighe: return controlloFinestra("TxtRighe");
    case Controllo::txtCopie: return controlloFinestra("txtCopie");
    }
    return kControlliFinestra[0];
}

// Twips to pixels at a logical resolution, rounded to the nearest pixel (a half away from zero).
constexpr int twipsInPixel(int twips, int dpi) {
    const long long prodotto = static_cast<long long>(twips) * dpi;
    return static_cast<int>(prodotto >= 0 ? (prodotto + 720) / 1440 : -((720 - prodotto) / 1440));
}

struct RettangoloPixel {
    int sinistra, alto, destra, basso;
};

// A twips rectangle in pixels: each edge is rounded on its own, so that neighbouring controls
// keep their common edges.
constexpr RettangoloPixel inPixel(int sinistra, int alto, int larghezza, int altezza, int dpiX,
                                  int dpiY) {
    return {twipsInPixel(sinistra, dpiX), twipsInPixel(alto, dpiY),
            twipsInPixel(sinistra + larghezza, dpiX), twipsInPixel(alto + altezza, dpiY)};
}
constexpr RettangoloPixel inPixel(const ControlloFinestra& c, int dpiX, int dpiY) {
    return inPixel(c.sinistra, c.alto, c.larghezza, c.altezza, dpiX, dpiY);
}

namespace descrizione_detail {
// Every control that takes the focus comes after those before it in the tab order.
constexpr bool ordineCoerente() {
    int ultimo = -1;
    for (const auto& c : kControlliFinestra) {
        if (c.tipo == TipoControllo::Etichetta) continue;
        if (c.ordineTab <= ultimo) return false;
        ultimo = c.ordineTab;
    }
    return true;
}
// No two access keys are the same letter: Alt and a letter would reach one control only.
constexpr bool tastiDistinti() {
    char visti[kNumeroControlli + 1] = {tastoAccesso(kEtichettaElencoStampanti)};
    std::size_t n = 1;
    for (const auto& c : kControlliFinestra) {
        // Labels and buttons have captions; a box's text is its value.
        const char t = c.tipo == TipoControllo::Etichetta || c.tipo == TipoControllo::Pulsante
                           ? tastoAccesso(c.testo)
                       : c.tipo == TipoControllo::Spunta ? tastoAccesso(c.didascalia)
                                                         : 0;
        if (t == 0) continue;
        for (std::size_t i = 0; i < n; ++i)
            if (visti[i] == t) return false;
        visti[n++] = t;
    }
    return true;
}
}  // namespace descrizione_detail
static_assert(descrizione_detail::ordineCoerente(),
              "the creation order of the controls must follow their tab order");
static_assert(descrizione_detail::tastiDistinti(), "two controls have the same access key");

}  // namespace velmarin
