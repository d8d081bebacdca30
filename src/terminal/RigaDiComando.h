// What the command line asks of Velmarin: the window (with the files to send at once), one of
// the commands run from a terminal, the help or the version. It is read before any window or
// application object exists, the same way on every platform: the answer decides whether a
// window, and so a display, is needed at all.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmarin {

struct RichiestaRiga {
    enum class Azione {
        Finestra, Aiuto, Versione, Errore, Tabella, Invia, Stampanti, TabelleBraille, Traduci,
        RiconosciCodice
    };
    Azione azione = Azione::Finestra;
    // The boxes' texts, as typed after the options; absent ones keep the window's defaults.
    std::optional<std::string> stampante, caratteri, righe, copie;
    std::optional<std::string> codePage;  // the embosser's code page, as the settings name it
    // The braille translation: the table (a name as listed, a file name or a metadata query),
    // the embosser's code, and for traduci the file written and whether in Unicode braille.
    std::optional<std::string> braille, codiceBraille, uscita;
    bool unicode = false;
    std::optional<std::string> risposte;  // riconosci-codice's cells given at once
    // The braille pages' numbers: the number's place ("no", "alto", "basso"), the print page
    // numbers ("si", "no"), the first page's number as typed, and interpoint.
    std::optional<std::string> numeriPagina, pagineStampa, primaPagina;
    std::optional<bool> fronteRetro;
    bool si = false;                 // the confirmation answered OK without asking
    std::vector<std::string> file;   // invia's files, and the files the window sends at once
    std::string errore;              // after Errore: what was wrong, in Italian, a line a fact
};

// The options of the window's toolkit, which it takes out of the command line itself (Qt's
// "-platform xcb" and the like): accepted with the window and with nothing else.
struct OpzioniToolkit {
    std::vector<std::string> conValore;
    std::vector<std::string> senzaValore;
};

// Whether a file (or folder) of that name is there, as the window would find it.
using EsisteFile = std::function<bool(const std::string&)>;
bool EsisteNelSistema(const std::string& percorso);

// `argomenti` without the program's own name (argv[1] on). Options take one dash or two
// ("-help", "--help"), a value after "=" or as the next argument; "--" ends them. A first word
// that is neither a command nor an existing file is a mistyped command, not a file for the
// window.
RichiestaRiga LeggiRigaDiComando(const std::vector<std::string>& argomenti,
                                 const OpzioniToolkit& toolkit = {},
                                 const EsisteFile& esiste = EsisteNelSistema);

// The usage, the commands, the options and the exit statuses.
std::string TestoAiuto();
// "Velmarin 1.0.0".
std::string TestoVersione();

// The exit statuses of the program.
enum StatoUscita : int {
    kUscitaFatto = 0,
    kUscitaImprevisto = 1,  // an unexpected error, or no display for the window
    kUscitaRiga = 2,        // the command line is not valid
    kUscitaRifiutato = 3,   // a value refused, or the confirmation cancelled
    kUscitaStampa = 4,      // the printer not found, the print server unreachable, a job refused
    kUscitaFile = 5,        // a file to send unreadable, or the table's copy not written
    kUscitaInCoda = 6,      // every job handed over, some not yet at the embosser (in its queue)
    kUscitaInterrotto = 130,  // stopped with Ctrl+C
};

}  // namespace velmarin
