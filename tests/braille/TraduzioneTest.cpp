// The translation through the real liblouis: the lines against liblouis's own lou_translate on
// the same paragraphs, the bytes in the embosser's code and as Unicode braille, the characters
// left out, the tables and codes that cannot serve, and memory that stays flat.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BrailleLouis.h"
#include "CartellaProva.h"
#include "LeggiFile.h"
#include "Processo.h"
#include "Traduzione.h"

using namespace velmarin;
using velmarin::test::CartellaProva;
using velmarin::test::leggiFile;

namespace {

namespace fs = std::filesystem;

BrailleLouis& braille() {
    static BrailleLouis b;
    return b;
}

struct Traduzione {
    ProduttoreInvio::Esito esito;
    std::string byte, motivo, nota, tralasciati;
    long long pagine = 0;
};

class TraduzioneBrailleTest : public ::testing::Test {
protected:
    CartellaProva prova{"velmarin-braille"};
    const fs::path& cartella = prova.percorso();

    std::string file(const std::string& nome, const std::string& dati) { return prova.file(nome, dati); }

    Traduzione traduci(const std::string& testo, const std::string& tabella, int celle = 200,
                       int righe = 1000, UscitaBraille uscita = {}) {
        const auto t = braille().cerca(tabella);
        EXPECT_TRUE(t) << tabella;
        if (!t) return {};
        std::string errore;
        auto pronta = braille().prepara(*t, uscita, {celle, righe}, errore);
        EXPECT_TRUE(pronta) << errore;
        if (!pronta) return {};
        Traduzione r;
        const std::string percorso = file("testo.txt", testo);
        // The encoding as the classification pass tells it, before any copy.
        const auto classificazione = ClassificaFile(percorso);
        EXPECT_TRUE(classificazione);
        r.esito = pronta->produci(
            percorso, classificazione->codifica, PaginaCodici::Predefinita(),
            [&](std::string_view b) {
                r.byte += b;
                return true;
            },
            nullptr, r.motivo);
        r.nota = pronta->nota();
        r.tralasciati = pronta->tralasciati();
        r.pagine = pronta->pagine();
        return r;
    }

    // liblouis's own command on the same lines, one paragraph a line.
    std::vector<std::string> louTranslate(const std::string& tabelle, const std::string& testo) {
        velmarin::test::Processo p;
        p.argomenti = {VELMARIN_LOU_TRANSLATE, "-f", tabelle};
        p.ingresso = testo;
        const auto e = velmarin::test::esegui(p);
        EXPECT_EQ(e.stato, 0) << e.errori;
        std::vector<std::string> righe;
        std::size_t inizio = 0;
        while (inizio < e.uscita.size()) {
            const std::size_t fine = e.uscita.find('\n', inizio);
            righe.push_back(e.uscita.substr(inizio, fine - inizio));
            if (fine == std::string::npos) break;
            inizio = fine + 1;
        }
        return righe;
    }
};

// The lines of one page of output, without their CR LF, and the page's FF.
std::vector<std::string> righeDi(const std::string& byte) {
    EXPECT_GE(byte.size(), 1u);
    EXPECT_EQ(byte.back(), '\f');
    std::vector<std::string> righe;
    std::size_t inizio = 0;
    for (;;) {
        const std::size_t fine = byte.find("\r\n", inizio);
        if (fine == std::string::npos) break;
        righe.push_back(byte.substr(inizio, fine - inizio));
        inizio = fine + 2;
    }
    EXPECT_EQ(inizio, byte.size() - 1) << "bytes after the last line";
    return righe;
}

const std::string kTabelle = "/usr/share/liblouis/tables/";
const std::string kRegole = VELMARIN_REGOLE_ITALIANO_FILE;

const std::string kItaliano =
    "Perché la città è così bella?\n"
    "Il 25 aprile 2024 ho comprato 3 libri: costavano 12,50 euro.\n"
    "L'università di Padova è aperta dal lunedì al venerdì, dalle 8 alle 19.\n"
    "\n"
    "«Dieci €», disse – e poi: “l’e-mail… arriverà” — forse.\n"
    "NASA, Roma ed EUR: 1° maggio, § 3, ½ litro, £ 10.\n";

TEST_F(TraduzioneBrailleTest, LinesAreThoseOfLouTranslateOnTheSameParagraphs) {
    struct Caso {
        const char* tabella;
        std::string listaLou;  // lou_translate's list: the display table first
        bool unicode;
        std::string testo;
    } casi[] = {
        {"Italiano, 6 punti", "en-us-brf.dis," + kTabelle + "it.tbl," + kRegole, false, kItaliano},
        {"Italiano, 6 punti", "unicode.dis," + kTabelle + "it.tbl," + kRegole, true, kItaliano},
        {"Italiano informatico, 8 punti", "unicode.dis," + kTabelle + "it-it-comp8.utb," + kRegole,
         true, kItaliano},
        {"Inglese UEB, abbreviato", "en-us-brf.dis," + kTabelle + "en-ueb-g2.ctb", false,
         "The children were knowledgeable about everything.\n"
         "\n"
         "Would you rather go out and play, or stay in?\n"
         "It's 10:30 -- time for the 2nd lesson; ask Mr. O'Brien (room 101).\n"},
    };
    for (const auto& c : casi) {
        UscitaBraille uscita;
        uscita.unicode = c.unicode;
        const Traduzione t = traduci(c.testo, c.tabella, 200, 1000, uscita);
        ASSERT_EQ(t.esito, ProduttoreInvio::Esito::Fatto) << t.motivo;
        EXPECT_EQ(righeDi(t.byte), louTranslate(c.listaLou, c.testo)) << c.tabella;
        EXPECT_EQ(t.tralasciati, "") << c.tabella;
        EXPECT_EQ(t.byte.find("'\\x"), std::string::npos) << c.tabella;
    }
}

TEST_F(TraduzioneBrailleTest, TheCodeOfTheEmbosserMakesTheBytesLinesAndPagesLaidOut) {
    // Lines of 10 cells, pages of 2 lines: a long word split at its syllables with the hyphen
    // cell, CR LF after each line, FF after each page, the last one too, and nothing after it.
    const Traduzione brf = traduci("precipitevolissimevolmente e poi\nsì\n", "Italiano, 6 punti",
                                   12, 2);
    EXPECT_EQ(brf.byte, "PRECIPITEVO-\r\nLISSIMEVOL-\r\n\fMENTE E POI\r\nS/\r\n\f");
    EXPECT_EQ(brf.pagine, 2);
    EXPECT_EQ(brf.nota,
              "Tradotto in braille con la tabella Italiano, 6 punti (it.tbl), codice dell'embosser "
              "en-us-brf.dis: 2 pagine per copia.");

    // A form feed of the text starts a page; empty lines stay.
    EXPECT_EQ(traduci("a\n\nb\fc", "Italiano, 6 punti", 12, 25).byte, "A\r\n\r\nB\r\n\fC\r\n\f");

    UscitaBraille unicode;
    unicode.unicode = true;
    const Traduzione u = traduci("a b\n\nc", "Italiano, 6 punti", 10, 25, unicode);
    EXPECT_EQ(u.byte, "⠁⠀⠃\r\n\r\n⠉\r\n\f");
    EXPECT_EQ(u.nota,
              "Tradotto in braille con la tabella Italiano, 6 punti (it.tbl), in braille Unicode: 1 "
              "pagina per copia.");

    // Another code, by its name among liblouis's tables: the cells of "$" "@" "`" as there.
    UscitaBraille tedesco;
    tedesco.codice = "de-de.dis";
    const Traduzione d = traduci("a b", "Italiano, 6 punti", 10, 25, tedesco);
    EXPECT_EQ(d.byte, "a b\r\n\f");
}

TEST_F(TraduzioneBrailleTest, CharactersWithoutARuleAreLeftOutAndNamedNeverSpelledOut) {
    const Traduzione t = traduci("ñandù ☃ 10 € ñ\u0007\n", "Italiano, 6 punti");
    ASSERT_EQ(t.esito, ProduttoreInvio::Esito::Fatto);
    // The euro has a rule of Velmarin's; the others are not in the braille at all (the spaces
    // around the snowman stay).
    EXPECT_EQ(t.byte, "AND)  #AJ ^E\r\n\f");
    EXPECT_EQ(t.tralasciati,
              "Nella traduzione in braille sono stati tralasciati 4 caratteri che la tabella "
              "Italiano, 6 punti (it.tbl) non conosce: «ñ» (U+00F1) 2 volte, «☃» (U+2603) 1 volta, "
              "U+0007 1 volta.");
    EXPECT_EQ(traduci("ciao ☃", "Italiano, 6 punti").tralasciati,
              "Nella traduzione in braille è stato tralasciato 1 carattere che la tabella "
              "Italiano, 6 punti (it.tbl) non conosce: «☃» (U+2603).");
}

TEST_F(TraduzioneBrailleTest, AFileInUtf16OrWindows1252ReadsAsItsUtf8) {
    const Traduzione utf8 = traduci("Perché così?\n", "Italiano, 6 punti");
    const std::string utf16le("\xFF\xFEP\0e\0r\0c\0h\0\xE9\0 \0c\0o\0s\0\xEC\0?\0\n\0", 28);
    EXPECT_EQ(traduci(utf16le, "Italiano, 6 punti").byte, utf8.byte);
    EXPECT_EQ(traduci("Perch\xE9 cos\xEC?\n", "Italiano, 6 punti").byte, utf8.byte);
}

TEST_F(TraduzioneBrailleTest, ATableOrACodeThatCannotServeIsRefusedWithItsReason) {
    std::string errore;
    const TabellaBraille rotta{"Rotta", "", "/etc/hostname"};
    EXPECT_EQ(braille().prepara(rotta, {}, {40, 25}, errore), nullptr);
    EXPECT_NE(errore.find("La tabella braille Rotta (/etc/hostname) non si può usare: "),
              std::string::npos)
        << errore;

    const auto italiano = braille().cerca("Italiano, 6 punti");
    ASSERT_TRUE(italiano);
    UscitaBraille assente;
    assente.codice = "nessuno.dis";
    EXPECT_EQ(braille().prepara(*italiano, assente, {40, 25}, errore), nullptr);
    EXPECT_NE(errore.find("Il codice dell'embosser nessuno.dis non si può usare"), std::string::npos)
        << errore;

    // An 8-dot table and a 6-dot code: its cells would come out as spaces.
    const auto otto = braille().cerca("Italiano informatico, 8 punti");
    ASSERT_TRUE(otto);
    UscitaBraille brf;
    brf.codice = "en-us-brf.dis";
    EXPECT_EQ(braille().prepara(*otto, brf, {40, 25}, errore), nullptr);
    EXPECT_EQ(errore,
              "La tabella braille Italiano informatico, 8 punti è a 8 punti, e il codice "
              "dell'embosser en-us-brf.dis ha solo le celle di 6 punti: serve un codice a 8 punti, "
              "per esempio text_nabcc.dis.");
}

// AddressSanitizer holds freed memory back for a while (its quarantine, 256 MiB): liblouis
// allocates and frees as it resolves its tables on every call, so there the peak measures the
// quarantine, not Velmarin.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoriaMisurabile = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoriaMisurabile = false;
#else
constexpr bool kMemoriaMisurabile = true;
#endif
#else
constexpr bool kMemoriaMisurabile = true;
#endif

long piccoRssKiB() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

TEST_F(TraduzioneBrailleTest, ALongParagraphOrAWordWithoutEndIsTranslatedInBoundedMemory) {
    // 8 MiB each: one line of words with no line end, and one run of letters with no space.
    std::string parole;
    while (parole.size() < (8u << 20)) parole += "la città è bella ";
    const std::string lettere(8u << 20, 'a');
    for (const std::string* testo : std::vector<const std::string*>{&parole, &lettere}) {
        const std::string percorso = file("lungo.txt", *testo);
        const auto t = braille().cerca("Italiano, 6 punti");
        std::string errore, motivo;
        auto pronta = braille().prepara(*t, {}, {40, 25}, errore);
        ASSERT_TRUE(pronta) << errore;
        std::uintmax_t celle = 0;
        const long prima = piccoRssKiB();
        EXPECT_EQ(pronta->produci(
                      percorso, Codifica::Utf8, PaginaCodici::Predefinita(),
                      [&](std::string_view b) {
                          for (char c : b) celle += c != ' ' && c != '\r' && c != '\n' && c != '\f';
                          return true;
                      },
                      nullptr, motivo),
                  ProduttoreInvio::Esito::Fatto);
        if (kMemoriaMisurabile) {
            EXPECT_LT(piccoRssKiB() - prima, 16 * 1024) << "peak resident memory grew with the text";
        }
        // Lower-case letters only, one cell each: 13 in every 19 bytes of the words.
        EXPECT_EQ(celle, testo == &parole ? parole.size() / 19 * 13 : testo->size())
            << "cells lost";
    }
}

}  // namespace

namespace {

// The number line through the real tables: the number in the table's own form, and print pages
// marked by direct calls, as a document marks them.
TEST(TraduttoreNumeri, NumbersTakeTheTablesNumberSignAndPrintPagesTheirPlaces) {
    const std::string tabelle = "/usr/share/liblouis/tables/";
    std::string errore;
    auto italiano = TabellaPronta::Prepara(tabelle + "it.tbl", "it", "it", errore);
    ASSERT_TRUE(italiano) << errore;
    auto inglese = TabellaPronta::Prepara(tabelle + "en-ueb-g1.ctb", "en", "en", errore);
    ASSERT_TRUE(inglese) << errore;
    const auto brf = CodiceEmbosser::DaTabella(tabelle + "en-us-brf.dis");
    ASSERT_TRUE(brf);

    std::string byte;
    auto scrivi = [&](std::string_view b) {
        byte += b;
        return true;
    };
    {
        Traduttore t(*italiano, 20, 8, &*brf, scrivi, {PosizioneNumero::Alto, true, 1, false});
        t.paginaStampa("12");
        t.testo(U"Perché la città è così bella?");
        t.fineRiga();
        t.paginaStampa("13");
        t.testo(U"Fine.");
        t.fineRiga();
        t.fine();
        EXPECT_FALSE(t.fermato()) << t.errore();
        EXPECT_EQ(t.pagine(), 1);
    }
    EXPECT_EQ(byte, "#AB               #A\r\n.PERCH= LA CITT( !\r\nCOS/ BELLA5\r\n"
                    "---------------- #AC\r\n.FINE4\r\n\f");

    // A mark inside a paragraph: the words before it end their line.
    byte.clear();
    {
        Traduttore t(*inglese, 20, 8, &*brf, scrivi, {PosizioneNumero::Basso, true, 10, false});
        t.testo(U"one ");
        t.paginaStampa("iv");
        t.testo(U"two");
        t.fineRiga();
        t.fine();
        EXPECT_FALSE(t.fermato()) << t.errore();
    }
    EXPECT_EQ(byte, "ONE\r\n----------------- IV\r\nTWO\r\n\r\n\r\n\r\n\r\n                 #AJ\r\n\f");

    // Print pages off: a mark changes nothing, not even where the line breaks.
    byte.clear();
    {
        Traduttore t(*inglese, 20, 8, &*brf, scrivi, {PosizioneNumero::Nessuna, false, 1, false});
        t.testo(U"one ");
        t.paginaStampa("iv");
        t.testo(U"two");
        t.fineRiga();
        t.fine();
    }
    EXPECT_EQ(byte, "ONE TWO\r\n\f");

    // Too long for its line: the translation stops with the reason, and no line is too long.
    byte.clear();
    {
        Traduttore t(*italiano, 10, 8, &*brf, scrivi, {PosizioneNumero::Alto, false, 999999999, false});
        t.testo(U"ciao");
        t.fineRiga();
        t.fine();
        EXPECT_TRUE(t.fermato());
        EXPECT_EQ(t.errore(), "il numero di pagina 999999999 non entra nella riga di 10 celle: "
                              "con le 3 celle vuote che lo precedono ne servono 13");
    }
    EXPECT_EQ(byte, "");
}

}  // namespace
