// The classification pass and the decoder over small fixtures, each fed whole and in pieces of
// every small size: the same answer and the same characters whatever the pieces.
#include "DecodificaTesto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmarin;
using namespace std::string_literals;

namespace {

const std::size_t kPezzi[] = {1, 2, 3, 5, 7, 16, 63, 64, 65, 1 << 16};

Classificazione classifica(const std::string& dati, std::size_t pezzo,
                           RegolaRighe regola = RegolaRighe::AncheLf) {
    Classificatore c(regola);
    for (std::size_t i = 0; i < dati.size(); i += pezzo)
        if (!c.esamina(std::string_view(dati).substr(i, pezzo))) break;
    return c.risultato();
}

std::u32string decodifica(Codifica codifica, const std::string& dati, std::size_t pezzo,
                          const PaginaCodici& pagina = PaginaCodici::Predefinita()) {
    DecodificatoreTesto d(codifica, pagina);
    std::u32string testo;
    for (std::size_t i = 0; i < dati.size(); i += pezzo)
        d.decodifica(std::string_view(dati).substr(i, pezzo), testo);
    d.concludi(testo);
    return testo;
}

const char* nome(Codifica c) {
    switch (c) {
    case Codifica::Ascii: return "Ascii";
    case Codifica::Utf8: return "Utf8";
    case Codifica::Utf8ConBom: return "Utf8ConBom";
    case Codifica::Utf16Le: return "Utf16Le";
    case Codifica::Utf16Be: return "Utf16Be";
    case Codifica::PaginaCodici: return "PaginaCodici";
    }
    return "?";
}

TEST(Classificatore, TheEncodingComesFromTheMarkOrFromTheBytesWhateverThePieces) {
    struct Caso {
        std::string dati;
        Codifica codifica;
    } casi[] = {
        {"", Codifica::Ascii},
        {"ciao\r\nmondo\n", Codifica::Ascii},
        {"citt\xC3\xA0 \xE2\x86\x92 \xF0\x9F\x98\x80\n", Codifica::Utf8},
        {"\xEF\xBB\xBF" "ciao", Codifica::Utf8ConBom},
        {"\xEF\xBB\xBF", Codifica::Utf8ConBom},
        {"\xEF\xBB\xBF" "citt\xE0", Codifica::Utf8ConBom},  // the mark decides, not what follows
        {"\xFF\xFE" "c\0i\0"s, Codifica::Utf16Le},
        {"\xFE\xFF\0c\0i"s, Codifica::Utf16Be},
        {"citt\xE0\r\n", Codifica::PaginaCodici},            // Windows-1252
        {"\xEF\xBB", Codifica::PaginaCodici},                // a mark cut short
        {"abc\xC3", Codifica::PaginaCodici},                 // a sequence cut by the end
        {"\xC3(b", Codifica::PaginaCodici},                  // ... or by an ASCII byte
        {"\xC0\x80", Codifica::PaginaCodici},                // overlong
        {"\xE0\x80\xAF", Codifica::PaginaCodici},            // overlong
        {"\xED\xA0\x80", Codifica::PaginaCodici},            // a surrogate
        {"\xF4\x90\x80\x80", Codifica::PaginaCodici},        // past U+10FFFF
        {"\xF5\x80\x80\x80", Codifica::PaginaCodici},
        {"a\x80" "b", Codifica::PaginaCodici},               // a continuation byte alone
        {"\xF4\x8F\xBF\xBF\xED\x9F\xBF\xEE\x80\x80", Codifica::Utf8},  // the edges that are valid
    };
    for (const Caso& c : casi)
        for (std::size_t pezzo : kPezzi) {
            const Classificazione r = classifica(c.dati, pezzo);
            EXPECT_FALSE(r.escape);
            EXPECT_STREQ(nome(r.codifica), nome(c.codifica)) << "pieces of " << pezzo << ": " << c.dati;
        }
}

TEST(Classificatore, ASequenceAcrossTheBlocksAndPiecesIsStillOneCharacter) {
    // Every place around the 64-byte blocks of characters of each length, the edges of the
    // narrower ranges among them, and of sequences that are none.
    const std::string validi[] = {"\xC3\xA8", "\xE2\x86\x92", "\xF0\x9F\x98\x80",
                                  "\xF1\x90\x80\x80", "\xE0\xA0\x80", "\xED\x9F\xBF",
                                  "\xF4\x8F\xBF\xBF", "\xC2\x80\xDF\xBF"};
    const std::string invalidi[] = {"\xC0\x80", "\xC1\xBF", "\xF5\x80\x80\x80", "\xFF",
                                    "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF",
                                    "\xF4\x90\x80\x80", "\xE2\xE2\x86\x92", "\x80",
                                    // a lead and its continuation byte apart, past a clean run
                                    "\xC3" + std::string(128, 'a') + "\xA8"};
    for (std::size_t dove = 0; dove < 140; ++dove)
        for (std::size_t pezzo : kPezzi) {
            for (const std::string& carattere : validi) {
                const std::string valido = std::string(dove, 'a') + carattere + std::string(200, 'b');
                // The same bytes with an ASCII byte in place of the last of the sequence.
                std::string rotto = valido;
                rotto[dove + carattere.size() - 1] = 'x';
                EXPECT_EQ(classifica(valido, pezzo).codifica, Codifica::Utf8) << dove << "/" << pezzo;
                EXPECT_EQ(classifica(rotto, pezzo).codifica, Codifica::PaginaCodici)
                    << dove << "/" << pezzo;
            }
            for (const std::string& sequenza : invalidi)
                EXPECT_EQ(classifica(std::string(dove, 'a') + sequenza + std::string(200, 'b'), pezzo).codifica,
                          Codifica::PaginaCodici)
                    << dove << "/" << pezzo;
        }
}

TEST(Classificatore, TheEscapeTestReadsTheLinesAsTheLineRuleSaysAmongAnyBytes) {
    const std::string esc = "\x1b";
    struct Caso {
        std::string dati;
        bool soloCr, ancheLf;
    } casi[] = {
        {esc + "@", true, true},
        {"   " + esc, true, true},
        {"citt\xC3\xA0\r  " + esc, true, true},
        {"citt\xE0\r\n" + esc, true, true},         // CR LF is one line end under both rules
        {"riga\n" + esc, false, true},              // LF alone only where it ends lines
        {"riga\r\n\n" + esc, false, true},          // only one LF joins the CR
        {"a " + esc + "\r b" + esc, false, false},  // inside lines
        {"\t" + esc, false, false},                 // after a tab
        {std::string(200, ' ') + esc, true, true},  // spaces across many blocks
        {std::string(100, 'x') + std::string(100, ' ') + esc, false, false},
        {"\xFF\xFE\x1b\0"s, false, false},          // UTF-16: ESC's bytes after the mark's
    };
    for (const Caso& c : casi)
        for (std::size_t pezzo : kPezzi) {
            EXPECT_EQ(classifica(c.dati, pezzo, RegolaRighe::SoloCr).escape, c.soloCr)
                << "CR only, pieces of " << pezzo << ": " << c.dati;
            EXPECT_EQ(classifica(c.dati, pezzo, RegolaRighe::AncheLf).escape, c.ancheLf)
                << "LF too, pieces of " << pezzo << ": " << c.dati;
        }
}

TEST(DecodificatoreTesto, EachEncodingGivesItsCharactersWhateverThePiecesAndDropsTheMark) {
    struct Caso {
        Codifica codifica;
        std::string dati;
        std::u32string testo;
    } casi[] = {
        {Codifica::Utf8, "citt\xC3\xA0 \xE2\x86\x92 \xF0\x9F\x98\x80\r\n", U"città → 😀\r\n"},
        {Codifica::Utf8ConBom, "\xEF\xBB\xBF" "citt\xC3\xA0", U"città"},
        {Codifica::Utf8ConBom, "\xEF\xBB\xBF", U""},
        {Codifica::Utf8, "a\xEF\xBB\xBF" "b", U"a\uFEFFb"},  // a mark past the start is a character
        {Codifica::Utf16Le, "\xFF\xFE" "c\0i\0\xE0\0\x3D\xD8\x00\xDE\r\0\n\0"s, U"cià😀\r\n"},
        {Codifica::Utf16Be, "\xFE\xFF\0c\0i\0\xE0\xD8\x3D\xDE\x00"s, U"cià😀"},
        {Codifica::PaginaCodici, "citt\xE0 \x80\x81", U"città €\uFFFD"},
        {Codifica::Ascii, "A\r\n\x0c\x1b", U"A\r\n\x0c\x1b"},
        // What is not a character: one U+FFFD for each sequence cut short, or byte that begins none.
        {Codifica::Utf8, "a\xC3(b", U"a\uFFFD(b"},
        {Codifica::Utf8, "x\xE2\x82", U"x\uFFFD"},
        {Codifica::Utf8, "\xF0\x9F\x98" "x", U"\uFFFDx"},
        {Codifica::Utf8, "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {Codifica::Utf8, "\xC0\xAF\xFF", U"\uFFFD\uFFFD\uFFFD"},
        {Codifica::Utf8ConBom, "\xEF\xBB\xBF" "citt\xE0!", U"citt\uFFFD!"},
        {Codifica::Utf16Le, "\xFF\xFE\x3D\xD8" "a\0"s, U"\uFFFDa"},  // a high surrogate alone
        {Codifica::Utf16Le, "\xFF\xFE\x00\xDE"s, U"\uFFFD"},         // a low one alone
        {Codifica::Utf16Be, "\xFE\xFF\0a\0"s, U"a\uFFFD"},           // an odd byte at the end
        {Codifica::Utf16Be, "\xFE\xFF\xD8\x3D"s, U"\uFFFD"},         // a pair cut by the end
    };
    for (const Caso& c : casi)
        for (std::size_t pezzo : kPezzi)
            EXPECT_EQ(decodifica(c.codifica, c.dati, pezzo), c.testo)
                << nome(c.codifica) << ", pieces of " << pezzo << ": " << c.dati;
}

TEST(DecodificatoreTesto, LongRunsOfAsciiAroundOtherCharactersComeOutWhole) {
    std::string dati;
    std::u32string atteso;
    for (int i = 0; i < 300; ++i) {
        const std::string ascii(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 26));
        dati += ascii + "\xC3\xA8";
        atteso += std::u32string(ascii.begin(), ascii.end()) + U"è";
    }
    for (std::size_t pezzo : kPezzi) EXPECT_EQ(decodifica(Codifica::Utf8, dati, pezzo), atteso) << pezzo;
}

TEST(DecodificatoreTesto, AFileInACodePageIsReadAsThatPagesCodes) {
    const auto p850 = PaginaCodici::DaNumero(850);
    ASSERT_TRUE(p850);
    EXPECT_EQ(decodifica(Codifica::PaginaCodici, "\x8A\x85\x97", 2, *p850), U"èàù");
}

}  // namespace
