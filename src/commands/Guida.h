// The help box that F1 opens: what each control does, with its access key, the window's keys,
// where the table's copy and the settings go, how to make an embosser's queue and where the README
// is, with the version and the licence at its end. One box of text, which a screen reader reads
// whole when it opens.
#pragma once

#include <string>

namespace velmarin {

inline constexpr const char* kTitoloGuida = "Guida di Velmarin";

struct LuoghiGuida {
    std::string cartellaCorrente;   // where "Stampa Tabella" writes its copy now
    std::string impostazioni;       // the settings file that "Chiudi" writes
    std::string cartellaProgramma;  // AppDir: the README is found from here
};

// The help text (UTF-8, lines ended by CR LF). The controls come in tab order from the window's
// description, each with its access key, so that the two can never disagree.
std::string TestoGuida(const LuoghiGuida& luoghi);

}  // namespace velmarin
