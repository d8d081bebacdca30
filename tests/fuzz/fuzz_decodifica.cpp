// The classification pass and the decoder on any bytes in pieces of any size, against plain
// readings one byte at a time: the encoding decided, the same characters whole and in pieces,
// valid text decoded back to its own bytes, and the code page's "?" counted exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "DecodificaTesto.h"

using namespace velmarin;

namespace {

// UTF-8 as the standard defines it, one sequence at a time.
bool utf8Valido(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        char32_t cp = 0;
        if (c < 0x80) n = 1, cp = c;
        else if (c >= 0xC0 && c < 0xE0) n = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c < 0xF0) n = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c < 0xF8) n = 4, cp = c & 0x07;
        else return false;
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3F);
        }
        const char32_t minimo[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimo[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

Codifica attesa(std::string_view s) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF") return Codifica::Utf8ConBom;
    if (s.substr(0, 2) == "\xFF\xFE") return Codifica::Utf16Le;
    if (s.substr(0, 2) == "\xFE\xFF") return Codifica::Utf16Be;
    bool ascii = true;
    for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return Codifica::Ascii;
    return utf8Valido(s) ? Codifica::Utf8 : Codifica::PaginaCodici;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    if (n < 2) return 0;
    const std::size_t pezzo = 1 + dati[0] % 80;
    const RegolaRighe regola = (dati[1] & 1) ? RegolaRighe::AncheLf : RegolaRighe::SoloCr;
    static const PaginaCodici pagine[] = {*PaginaCodici::DaNumero(1252), *PaginaCodici::DaNumero(850),
                                          *PaginaCodici::DaNumero(437)};
    const PaginaCodici& pagina = pagine[(dati[1] >> 1) % 3];
    const std::string_view testo(reinterpret_cast<const char*>(dati) + 2, n - 2);

    // The pass: in pieces as in one, and the encoding as the plain reading decides it.
    Classificatore intero(regola), aPezzi(regola);
    const bool continua = intero.esamina(testo);
    bool continuaAPezzi = true;
    for (std::size_t i = 0; i < testo.size() && continuaAPezzi; i += pezzo)
        continuaAPezzi = aPezzi.esamina(testo.substr(i, pezzo));
    const Classificazione r = intero.risultato(), rp = aPezzi.risultato();
    if (continua != !r.escape || r.escape != rp.escape) std::abort();
    if (!r.escape && (r.codifica != rp.codifica || r.codifica != attesa(testo))) std::abort();

    // The decoder under every encoding, valid or not for these bytes.
    for (Codifica c : {Codifica::Utf8, Codifica::Utf8ConBom, Codifica::Utf16Le, Codifica::Utf16Be,
                       Codifica::PaginaCodici}) {
        DecodificatoreTesto d1(c, pagina), d2(c, pagina);
        std::u32string uno, due;
        d1.decodifica(testo, uno);
        d1.concludi(uno);
        for (std::size_t i = 0; i < testo.size(); i += pezzo) {
            const std::size_t prima = due.size();
            const std::string_view p = testo.substr(i, pezzo);
            d2.decodifica(p, due);
            if (due.size() - prima > p.size() + 1) std::abort();  // the bound callers size for
        }
        d2.concludi(due);
        if (uno != due) std::abort();
        for (char32_t cp : uno)
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) std::abort();
        // Valid UTF-8 comes back as its own bytes, less a mark at the start.
        if ((c == Codifica::Utf8 || c == Codifica::Utf8ConBom) && utf8Valido(testo)) {
            std::string indietro;
            for (char32_t cp : uno) indietro += CarattereInUtf8(cp);
            const std::string_view senzaMarca =
                testo.substr(0, 3) == "\xEF\xBB\xBF" ? testo.substr(3) : testo;
            if (indietro != senzaMarca) std::abort();
        }
        // Into the page: one code for each character, "?" exactly where it has none.
        CaratteriSenzaCodice senza;
        std::string codici;
        pagina.codifica(uno, codici, senza);
        if (codici.size() != uno.size()) std::abort();
        std::uintmax_t mancanti = 0;
        for (std::size_t i = 0; i < uno.size(); ++i) {
            const int codice = pagina.codice(uno[i]);
            if (codice < 0) ++mancanti;
            if (static_cast<unsigned char>(codici[i]) != (codice < 0 ? '?' : codice)) std::abort();
            if (codice >= 0 && pagina.carattere(static_cast<unsigned char>(codice)) != uno[i]) std::abort();
        }
        if (senza.quanti != mancanti || senza.primi.size() > CaratteriSenzaCodice::kPrimi) std::abort();
    }
    return 0;
}
