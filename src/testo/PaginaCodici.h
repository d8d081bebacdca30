// The embosser's code page: a single-byte code page that keeps ASCII, one character (or none) for
// each code 0 to 255. Its table is read once from the platform's own converter (iconv, or
// Windows' code pages); a character finds its code through the same table, so that nothing ever
// becomes a look-alike letter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

// The characters that had no code in the page, for the user: how many times one was met, and
// the first few different ones.
struct CaratteriSenzaCodice {
    static constexpr std::size_t kPrimi = 5;
    std::uintmax_t quanti = 0;
    std::vector<char32_t> primi;  // in the order met, each once
    bool altri = false;           // more different ones than `primi` holds

    void aggiungi(char32_t c);
};

// A code point as UTF-8; what is no character (a surrogate, past U+10FFFF) as U+FFFD.
std::string CarattereInUtf8(char32_t c);
// UTF-8 as code points; a byte that begins no sequence, or a sequence cut short, as U+FFFD.
std::u32string Utf8InCaratteri(std::string_view utf8);
// A code point as it is written and said: "U+2192", at least four hexadecimal digits.
std::string PuntoDiCodice(char32_t c);
// Whether a character shows nothing by itself (a control, a format character or a joiner, a
// combining mark, a surrogate): it is named to the user by its code point alone.
bool CarattereInvisibile(char32_t c);

class PaginaCodici {
public:
    // The page for a code that has no character in it.
    static constexpr char32_t kNessunCarattere = U'\uFFFD';
    // Off Windows, and where the ANSI code page is not single-byte: Windows-1252.
    static constexpr unsigned kPredefinita = 1252;

    // The page of Windows' code page identifier `numero` (1252, 850, 437...), when the platform
    // knows it as a single-byte page that keeps ASCII.
    static std::optional<PaginaCodici> DaNumero(unsigned numero);
    // The page as a user names it: "850", "cp850", "CP 850", "windows-1252", "IBM437".
    static std::optional<PaginaCodici> DaNome(std::string_view nome);
    // Windows: the system's ANSI code page; elsewhere, and where that one has more than a byte
    // for a character, Windows-1252.
    static PaginaCodici Predefinita();

    unsigned numero() const { return numero_; }
    // The character of code b: kNessunCarattere where the page has none, and for the control
    // codes beyond ASCII (0x80-0x9F in the ISO pages), which no page shows.
    char32_t carattere(unsigned char b) const;
    // The code of character c, or -1 when the page has none.
    int codice(char32_t c) const;

    // Code points -> codes, appended to `uscita`: a character with no code becomes "?" and is
    // recorded in `senza`.
    void codifica(std::u32string_view testo, std::string& uscita, CaratteriSenzaCodice& senza) const;
    // The same into `uscita`, which has room for testo.size() codes.
    void codifica(std::u32string_view testo, char* uscita, CaratteriSenzaCodice& senza) const;
    // Codes -> UTF-8 text that shows each code's character, kNessunCarattere where it has none.
    std::string inUtf8(std::string_view codici) const;

    struct Tabelle;

private:
    PaginaCodici(unsigned numero, std::shared_ptr<const Tabelle> tabelle);

    unsigned numero_;
    std::shared_ptr<const Tabelle> tabelle_;  // shared: a page is copied freely
};

// The table's text copy for the codes of `pagina`, written so that an editor or a screen reader
// shows each code's character: UTF-8 off Windows; on Windows the codes themselves when `pagina`
// is the ANSI code page, in which the system reads text files, else UTF-8 after a byte order
// mark. The copy's file begins with InizioCopiaLeggibile, then holds each line's
// CopiaLeggibile.
std::string InizioCopiaLeggibile(const PaginaCodici& pagina);
std::string CopiaLeggibile(std::string_view codici, const PaginaCodici& pagina);

}  // namespace velmarin
