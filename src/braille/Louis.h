// liblouis behind one wrapper: the only file that includes its header. Every call is made under
// one lock (its work buffers are the library's own statics), with inputs of a bounded size (an
// out-of-memory inside it ends the process), tables named by their full paths (never a file of
// the current folder), its error messages kept for the user, and lou_free once at exit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin::louis {

// The longest text handed to one translation: paragraph-sized calls keep its memory small.
inline constexpr std::size_t kMassimoTesto = 4096;

// The fields of a table's metadata that Velmarin reads; empty when the table has none.
struct Metadati {
    std::string file;  // the full path
    std::string lingua, tipo, contrazione, punti, sistema, grado, regione, variante, nomeIndice,
        nomeVisualizzato;
};

// The folder of liblouis's tables, ending in "/".
const std::string& CartellaTabelle();

// Whether the library here has 4-byte characters, as Velmarin is built for (false: nothing of it
// may be used, and `motivo` says why).
bool Disponibile(std::string* motivo = nullptr);

// liblouis's version, as the library here reports it ("3.24.0"). Reads no table.
std::string Versione();
// The folders liblouis looks for tables in: those of LOUIS_TABLEPATH (comma-separated), then its
// own. Asks the library nothing.
std::vector<std::string> CartelleTabelle();

// The tables that answer metadata queries, in the library's order: every table's metadata read.
std::vector<Metadati> ElencoTabelle();
// The metadata of one table, read from that file alone.
Metadati MetadatiDi(const std::string& file);
// The best match for a metadata query ("language:it type:literary"), as a full path; nullopt
// when nothing matches or the query is not valid.
std::optional<std::string> TrovaTabella(const std::string& ricerca);

// Compiles a table list (full paths, comma-separated) once for the whole run, with `regole` added
// the first time (liblouis takes rules only before a list's first use). Empty on success, else
// the library's messages.
std::string Prepara(const std::string& lista, const std::vector<std::string>& regole = {});

// Forward translation of at most kMassimoTesto characters. `celle` gets what the table made of
// them (the display table first in the list chooses its characters) and `posizioni`, for each
// of those, the index of the character it came from. `senzaIndefiniti`: a character without a
// rule is dropped instead of spelled out. False with the library's messages in `errore`.
bool Traduci(const std::string& lista, std::u32string_view testo, std::u32string& celle,
             std::vector<int>& posizioni, bool senzaIndefiniti, std::string& errore);

// Where the hyphenation dictionary of `lista` lets `parola` be split: for each character, '1'
// when a hyphen may stand before it. Empty when the list has no dictionary or the word cannot
// be hyphenated.
std::string Sillaba(const std::string& lista, std::u32string_view parola);

// The character that the display table `tabella` gives the cell with these dots (bit 0 = dot
// 1 ... bit 7 = dot 8), and whether that character reads back as the same cell: liblouis turns a
// cell it cannot express into a space, silently.
std::optional<char32_t> CarattereDellaCella(const std::string& tabella, unsigned punti);

}  // namespace velmarin::louis
