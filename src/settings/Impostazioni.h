// The settings file Velmarin.ini: three lines "DefaultPath=", "Righe=", "Caratteri=", the
// embosser's code page on a line "CodePage=" for whoever names one, and the lines of the braille
// translation when it has a value.
#pragma once

#include <string>
#include <string_view>

#include "FilePiattaforma.h"

namespace velmarin {

// The three values that survive a run, the embosser's code page when the file names one, and
// the braille translation's. Texts are UTF-8, as the window holds them.
struct ValoriImpostazioni {
    std::string DefaultPath;
    std::string Righe;
    std::string Caratteri;
    std::string CodePage{};  // as written in the file ("850"); empty: none named
    // The braille translation: the chosen table as the metadata query that found it and the
    // file it resolved to (both empty: no translation), and the embosser's code (a liblouis
    // display table; empty: the default). Their keys are matched whole.
    std::string TabellaBraille = {};
    std::string FileTabellaBraille = {};
    std::string CodiceBraille = {};
    // The braille pages' numbers, as written ("alto", "si", "1"); empty: not in the file, and
    // not written, so that a file without them stays as it is. Matched whole, like the above.
    std::string NumeriPagina = {};
    std::string PagineStampa = {};
    std::string PrimaPagina = {};
    std::string FronteRetro = {};
};

struct EsitoImpostazioni {
    bool ok = true;
    std::string errore;  // UTF-8, for the user, when !ok
    // A file that could not be read or understood stands there, of the user's: keep it before
    // replacing it.
    bool daConservare = false;
};

// Applies the lines of a settings file (its bytes in the system code page, or in UTF-8 or UTF-16
// after a byte order mark, as Notepad writes them) to `valori`, then makes DefaultPath end in
// `separatore`. `chiavi`, when given, tells whether some line named a key.
void LeggiContenuto(std::string_view contenuto, ValoriImpostazioni& valori, char separatore,
                    RegolaRighe regola = kRegolaRighe, bool* chiavi = nullptr);
// The file's bytes: the three lines, each ended by CR LF, in the system code page; a
// "CodePage=" line after them when the file read named one, so that it stays; before them a
// line for each braille value that is not empty.
std::string ScriviContenuto(const ValoriImpostazioni& valori);

// Reads the file at `percorso` into `valori` (LeggiImpostazioni); the values are untouched when
// it cannot be read, is not a regular file, is too large to be a settings file, or holds what no
// settings file does (a NUL; bytes that are not text, with no key).
EsitoImpostazioni LeggiImpostazioni(const std::string& percorso, ValoriImpostazioni& valori,
                                    char separatore);
// Writes the file (SalvaImpostazioni) so that it is at all times either the old file or the new.
EsitoImpostazioni SalvaImpostazioni(const std::string& percorso, const ValoriImpostazioni& valori);

// Where the settings file is read and written. Read: the user's own file (in cartellaUtente) when
// it exists, else the one beside the executable (appDir ends in its separator). Written: beside
// the executable when that folder can be written, else in the user's folder; but once the user's
// own file exists it is the one written, so that the next start reads what was saved.
struct PercorsiImpostazioni {
    std::string lettura;
    std::string scrittura;
};
PercorsiImpostazioni PercorsoImpostazioni(const std::string& appDir,
                                          const std::string& cartellaUtente);

}  // namespace velmarin
