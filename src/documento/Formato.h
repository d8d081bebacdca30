// What a file is, told by its content: the documents Velmarin reads (DOCX, ODT, EPUB, HTML, PDF;
// Markdown by its name, since any text is Markdown), the formats it does not read (known by their
// signatures), and plain text for the rest. A file with a signature is never text and never
// device-ready: its bytes would come out on paper as junk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmarin {

enum class Formato {
    Testo,     // no signature: the rules of text files (and of device-ready files) hold
    Markdown,
    Html,
    Docx,
    Odt,
    Epub,
    Pdf,
    NonLetto,  // a format Velmarin does not read
};

constexpr bool EDocumento(Formato f) { return f != Formato::Testo && f != Formato::NonLetto; }

// What a file was recognised as. `nome` is said in a sentence ("un documento Word (DOCX)");
// `consiglio`, for a format not read, says what to do instead.
struct Riconoscimento {
    Formato formato = Formato::Testo;
    std::string nome;
    std::string consiglio;
};

// The bytes of a file by position: `leggi(da, quanti)` gives what there is of them (fewer at the
// end), nullopt on a read error.
struct SorgenteByte {
    std::uintmax_t dimensione = 0;
    std::function<std::optional<std::string>(std::uintmax_t da, std::size_t quanti)> leggi;
};

// Recognises the bytes of `sorgente`; `nomeFile` only for Markdown and for HTML without a
// declaration. nullopt when a read failed.
std::optional<Riconoscimento> RiconosciFormato(const SorgenteByte& sorgente,
                                               std::string_view nomeFile);
// The same for the bytes of a string (tests, fuzzing).
Riconoscimento RiconosciByte(std::string_view byte, std::string_view nomeFile);
// The same for the file at `percorso` (UTF-8). nullopt with the reason in `motivo` when it cannot
// be opened or read.
std::optional<Riconoscimento> RiconosciFile(const std::string& percorso, std::string& motivo);

// How a document is named in the summary ("documento Word", "pagina web", ...).
std::string NomeBreve(Formato formato);

// The message for a file that is not sent because of what it is: a format not read, or a
// document where no reader is available (`lettoriDisponibili` false).
std::string MessaggioFormatoNonLetto(const std::string& percorso, const Riconoscimento& r,
                                     bool lettoriDisponibili);

}  // namespace velmarin
