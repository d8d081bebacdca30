// Translation into braille, where the platform has it (liblouis, on Linux): the tables the window
// lists, the choice the settings keep, and the translation of a text file for a copy or a file.
// The Win32 window and the Windows command line have none.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DescrizioneFinestra.h"
#include "Formato.h"
#include "Invio.h"

namespace velmarin {

struct TabellaBraille {
    std::string nome;     // in Italian, as the list shows it
    std::string ricerca;  // the metadata query that finds it ("language:it type:literary dots:6")
    std::string file;     // the file that query resolved to
};

// Where a braille page carries its number: "no", "alto", "basso" in the settings and on the
// command line.
enum class NumeroPagine { Nessuno, Alto, Basso };

// The page a translation is laid out on, and the bounds within which one can be made. Without
// more, pages carry no number line; the window's defaults are in NumerazioneFinestra.
struct PaginaBraille {
    int celle = 0;  // cells per line
    int righe = 0;  // lines per page
    NumeroPagine numeri = NumeroPagine::Nessuno;  // the braille page number
    bool pagineStampa = false;  // the print page numbers that documents mark
    long long primaPagina = 1;  // the first page's number
    bool fronteRetro = false;   // interpoint: numbers on right-hand pages, copies of even pages
};
inline constexpr int kCelleMinime = 10;
inline constexpr int kCelleMassime = 200;
inline constexpr int kRigheMinime = 1;
inline constexpr int kRigheMassime = 1000;
inline constexpr long long kPrimaPaginaMassima = 999999999;

// What the translation of a file is sent as: the embosser's code (a liblouis display table, ""
// for the default of the table's dots), or Unicode braille text.
struct UscitaBraille {
    std::string codice;
    bool unicode = false;
};

// An embosser's code that the guided recognition can name: a liblouis display table, and the cell
// that an embosser using it makes of each byte (bit 0 = dot 1 ... bit 7 = dot 8; -1 where the
// table gives no cell of 8 dots or fewer, which says nothing of the embosser).
struct CodiceCandidato {
    std::string nome;  // the display table's file name, as CodiceBraille= keeps it
    std::array<int, 256> celle{};
    // The translation can be sent in it: it has a byte for every cell of 6 dots.
    bool traducibile = true;
};

// One translation made ready: the table compiled, the code checked, the page known. It sends
// (ProduttoreInvio) and also tells what the summary says of it.
class TraduzioneBraille : public ProduttoreInvio {
public:
    // "la tabella Italiano, 6 punti (it.tbl), codice dell'embosser en-us-brf.dis".
    virtual std::string descrizione() const = 0;
    // Braille pages of the last file translated.
    virtual long long pagine() const = 0;
    // The files that follow are documents of `formato`, read and laid out as such (Testo: text
    // files, a line a paragraph).
    virtual void leggiCome(Formato formato) = 0;
    // How its pages are numbered, for the summary after the pages: " (numero di pagina in alto,
    // dal 1; 26 righe di testo per pagina e una per il numero)"; "" without a number line.
    virtual std::string numerazione() const = 0;
    // The characters that had no rule in the last file and were left out, said for a screen
    // reader; "" when there were none.
    virtual std::string tralasciati() const = 0;
};

class Braille {
public:
    virtual ~Braille() = default;
    // Begins making the list ready on a thread of its own, unless begun already; `pronto`, when
    // given, is called on the thread that makes it ready once tabelle() no longer waits (at once,
    // here, when it is ready already). The list is made ready when first asked for all the same,
    // on the asking thread when nothing had begun it.
    virtual void preparaElenco(std::function<void()> pronto) = 0;
    // The tables in the list's order, Italian first; waits for the list.
    virtual std::vector<TabellaBraille> tabelle() = 0;
    // A choice kept in the settings, found again without waiting for the list while its file is
    // there: named from that table's own metadata (the list may add its file to the name, when
    // another table has the same one). Otherwise as ritrova.
    virtual std::optional<TabellaBraille> ritrovaSubito(const std::string& ricerca,
                                                        const std::string& file) = 0;
    // A choice kept in the settings, found again: by its file while that is still listed, else
    // by its query. nullopt when the table is gone.
    virtual std::optional<TabellaBraille> ritrova(const std::string& ricerca,
                                                  const std::string& file) = 0;
    // A table named by the user: its name as listed, its file's name, or a metadata query.
    virtual std::optional<TabellaBraille> cerca(const std::string& nome) = 0;
    // Makes the translation ready; nullptr with the reason (one sentence, in Italian) in `errore`
    // when it cannot be made: the table does not compile, the code is not there or cannot carry
    // the table's cells.
    virtual std::unique_ptr<TraduzioneBraille> prepara(const TabellaBraille& tabella,
                                                       const UscitaBraille& uscita,
                                                       PaginaBraille pagina,
                                                       std::string& errore) = 0;
    // The display tables that are embossers' codes (bytes to cells), each with its cells, in the
    // order of their names. Empty where there are none.
    virtual std::vector<CodiceCandidato> codiciEmbosser() { return {}; }
    // A document laid out as braille would be, in characters of `codici` ("Nessuna
    // traduzione", for embossers that translate themselves).
    virtual std::unique_ptr<TraduzioneBraille> preparaCaratteri(PaginaBraille pagina,
                                                                const PaginaCodici& codici) = 0;
    // Whether documents can be read here (their readers are built in), not only text files.
    virtual bool leggeDocumenti() const { return true; }
    // Whether documents of `formato` can be read here (some readers may be missing).
    virtual bool leggeFormato(Formato formato) const { return EDocumento(formato) && leggeDocumenti(); }
};

}  // namespace velmarin
