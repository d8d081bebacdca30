// The character table's bytes: entries, groups per line, and the endings of every line in both
// forms, checked against bytes built here without the code under test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Tabella.h"

using namespace velmarin;

namespace {

// Checks the character table's layout and the copy's file name against literal bytes and against
// strings put together by small helpers. vocePrevista makes one entry, attesa joins entries into
// lines and closes each as a letter of `fini` says, and finiPagine writes those letters for a
// whole number of lines per page. The layout tests give attesa the groups and letters they expect,
// then compare its two strings with the printer's stream and the copy's text.
std::string daHex(const std::string& hex) {
    std::istringstream in(hex);
    std::string byte, bytes;
    while (in >> byte) bytes += static_cast<char>(std::stoi(byte, nullptr, 16));
    return bytes;
}

// The entry of code n as the table shows it, built from its decimal digits.
std::string vocePrevista(int n) {
    // Room for three digits and the NUL, enough for codes up to 255; snprintf would cut a longer
    // number.
    char cifre[4];
    std::snprintf(cifre, sizeof cifre, "%d", n);
    std::string voce;
    // Digits 1 to 9 become a to i and 0 becomes j, so 100 gives "ajj".
    for (const char* c = cifre; *c; ++c)
        voce += *c == '0' ? 'j' : static_cast<char>('a' + (*c - '1'));
    voce += ' ';
    voce += static_cast<char>(n);
    // Two digits, a space, the code's byte and this letter make 5 bytes, so three spaces follow;
    // three digits make 6 and get two.
    voce += 'l';
    while (voce.size() < 8) voce += ' ';
    return voce;
}

// One letter per line: 'n' closed within a page (CR LF, CR LF), 'f' closed at a page's end
// (FF, FF CR LF), 'p' closed past the page's last line number (nothing, CR LF), 'e' the last.
struct Attesa {
    std::string stampante, copia;
};

// Takes up to `gruppi` codes for each letter of `fini`, from 32 on. With 3 groups, 74 lines use
// 222 of the 224 codes and the 75th holds just 254 and 255.
Attesa attesa(int gruppi, const std::string& fini) {
    Attesa a;
    int codice = 32;
    for (char fine : fini) {
        // The bound on the code also ends the loop when `gruppi` is the largest int32, after 224
        // turns.
        for (int g = 0; g < gruppi && codice <= 255; ++g, ++codice) {
            a.stampante += vocePrevista(codice);
            a.copia += vocePrevista(codice);
        }
        switch (fine) {
            case 'n': a.stampante += "\r\n"; a.copia += "\r\n"; break;
            case 'f': a.stampante += "\f"; a.copia += "\f\r\n"; break;
            case 'p': a.copia += "\r\n"; break;
            default: break;
        }
    }
    // Catches too few letters. Spare letters leave the code at 256 and pass here, so the number of
    // lines is checked apart in the tests.
    EXPECT_EQ(codice, 256) << "the expected line kinds do not cover the table";
    return a;
}

// Line kinds for a whole-number R: form feeds every R lines, the last line without one.
std::string finiPagine(int linee, int righe) {
    std::string fini;
    // Stops before the last line, so a page that ends exactly there gets no form feed: 75 lines by
    // 25 give 'f' at 25 and 50, then 'e'.
    for (int l = 1; l < linee; ++l) fini += l % righe == 0 ? 'f' : 'n';
    return fini + 'e';
}

TEST(NumeroInLettere, DigitsBecomeLettersAnythingElseJ) {
    struct Caso {
        std::string testo, lettere;
    } casi[] = {
        {"", ""},        {"   ", ""},      {"32", "cb"},         {"100", "ajj"},
        {"255", "bee"},  {"1234567890", "abcdefghij"},           {"  7 ", "g"},
        {"1a0", "ajj"},  {"1 2", "ajb"},   {"-5", "je"},
    };
    // Spaces at the ends are dropped, while one inside counts as a character and becomes j: "1 2"
    // gives "ajb".
    for (const auto& c : casi)
        EXPECT_EQ(NumeroInLettere(c.testo), c.lettere) << '"' << c.testo << '"';
}

TEST(VoceTabella, QuotedEntriesAndEveryCodeEightBytes) {
    EXPECT_EQ(VoceTabella(32), daHex("63 62 20 20 6C 20 20 20"));
    EXPECT_EQ(VoceTabella(99), daHex("69 69 20 63 6C 20 20 20"));
    EXPECT_EQ(VoceTabella(100), daHex("61 6A 6A 20 64 6C 20 20"));
    EXPECT_EQ(VoceTabella(255), daHex("62 65 65 20 FF 6C 20 20"));
    // Ties the helper to the real entries for all 224 codes; the layout tests build on it.
    for (int n = 32; n <= 255; ++n) EXPECT_EQ(VoceTabella(n), vocePrevista(n)) << n;
}

// The expected values follow from rounding the characters first, halves to even, and then dividing
// by 8 without the remainder: 15.5 becomes 16 and gives 2, while 12.5 becomes 12 and gives 1.
// Dividing first would give 2 for 12.5. From 2^34 on the quotient passes int32 and stays at its
// maximum.
TEST(ImpaginaTabella, GroupsPerLineRoundHalfToEvenAndStayInInt32) {
    constexpr std::int32_t massimo = std::numeric_limits<std::int32_t>::max();
    struct Caso {
        double caratteri;
        std::int32_t gruppi;
    } casi[] = {
        {8, 1},          {8.5, 1},        {8.51, 1},       {12.5, 1},        {15, 1},
        {15.49, 1},      {15.5, 2},       {16, 2},         {23.5, 3},        {24.5, 3},
        {29, 3},         {1791, 223},     {1792, 224},     {1e10, 1250000000},
        {17179869180.0, massimo},         {17179869180.5, massimo},  // 2^34 - 4 rounds to even
        {17179869184.0, massimo},         {1e300, massimo},
        {std::numeric_limits<double>::infinity(), massimo},
    };
    for (const auto& c : casi) {
        const auto t = ImpaginaTabella(c.caratteri, 27);
        EXPECT_EQ(t.gruppiPerRiga, c.gruppi) << c.caratteri;
        EXPECT_EQ(t.parolaGruppo, c.gruppi == 1 ? "gruppo" : "gruppi") << c.caratteri;
    }
}

TEST(ImpaginaTabella, DefaultValuesGiveTheWorkedExampleToTheByte) {
    const auto t = ImpaginaTabella(29, 27);
    EXPECT_EQ(t.gruppiPerRiga, 3);
    EXPECT_EQ(t.parolaGruppo, "gruppi");
    EXPECT_EQ(t.pagine, 3);
    // Stops the test here if the count is wrong, since rows 26 and 74 are indexed below.
    ASSERT_EQ(t.righe.size(), 75u);

    EXPECT_EQ(t.righe[0].formaStampante(), daHex("63 62 20 20 6C 20 20 20 63 63 20 21 6C 20 20 20 "
                                                 "63 64 20 22 6C 20 20 20 0D 0A"));
    const std::string voci27 = daHex("61 61 6A 20 6E 6C 20 20 61 61 61 20 6F 6C 20 20 "
                                     "61 61 62 20 70 6C 20 20");
    EXPECT_EQ(t.righe[26].formaStampante(), voci27 + daHex("0C"));
    EXPECT_EQ(t.righe[26].formaCopia(), voci27 + daHex("0C 0D 0A"));
    const std::string ultima = daHex("62 65 64 20 FE 6C 20 20 62 65 65 20 FF 6C 20 20");
    EXPECT_EQ(t.righe[74].formaStampante(), ultima);
    EXPECT_EQ(t.righe[74].formaCopia(), ultima);

    const std::string flusso = t.flussoStampante();
    const std::string copia = t.copiaTesto();
    // 224 entries of 8 bytes are 1792; 72 lines add CR LF and 2 add a form feed, so 1938. The copy
    // has CR LF after each form feed too, 4 bytes more.
    EXPECT_EQ(flusso.size(), 1938u);
    EXPECT_EQ(copia.size(), 1942u);
    const auto atteso = attesa(3, finiPagine(75, 27));
    EXPECT_EQ(flusso, atteso.stampante);
    EXPECT_EQ(copia, atteso.copia);
}

TEST(ImpaginaTabella, LineEndingsInBothFormsForEachKindOfLinesPerPage) {
    struct Caso {
        const char* nome;
        double caratteri, righe;
        int gruppi;
        std::string fini;
        int pagine;
    } casi[] = {
        {"one group, 27 lines", 8, 27, 1, finiPagine(224, 27), 9},
        {"one line per page", 29, 1, 3, finiPagine(75, 1), 75},
        {"25 divides the 75 lines", 29, 25, 3, finiPagine(75, 25), 3},
        {"R one less than the lines", 29, 74, 3, finiPagine(75, 74), 2},
        {"R equal to the lines", 29, 75, 3, std::string(74, 'n') + 'e', 1},
        {"R beyond the lines", 29, 1000, 3, std::string(74, 'n') + 'e', 1},
        {"fractional R", 29, 2.5, 3, "nn" + std::string(72, 'p') + 'e', 1},
        {"negative R", 29, -3, 3, std::string(74, 'p') + 'e', 1},
        {"a whole table on one line", 1792, 27, 224, "e", 1},
        {"past int32 groups", std::numeric_limits<double>::infinity(), 1,
         std::numeric_limits<std::int32_t>::max(), "e", 1},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const auto t = ImpaginaTabella(c.caratteri, c.righe);
        EXPECT_EQ(t.pagine, c.pagine);
        ASSERT_EQ(t.righe.size(), c.fini.size());
        const auto atteso = attesa(c.gruppi, c.fini);
        EXPECT_EQ(t.flussoStampante(), atteso.stampante);
        EXPECT_EQ(t.copiaTesto(), atteso.copia);
    }
}

// Control characters below 0x20 are replaced but 0x7F stays. The names Windows reserves for
// devices get an underscore in front, whatever their case, even before a dot or a trailing space;
// COM0 and longer words such as CONSOLE do not.
TEST(NomeFileCopia, ThePrinterNameWithWhatNoFileNameCanHoldReplaced) {
    struct Caso {
        std::string box, nome;
    } casi[] = {
        {"Embosser", "Embosser.txt"},
        {"", ".txt"},
        {"Index Everest-D V5 à", "Index Everest-D V5 à.txt"},
        {"\\\\server\\queue", "__server_queue.txt"},
        {"a/b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i.txt"},
        {std::string("a\tb\rc\x01\x1f\x7f", 8), std::string("a_b_c__\x7f.txt", 12)},
        {"CON", "_CON.txt"},
        {"lpt1", "_lpt1.txt"},
        {"Com9.stampante", "_Com9.stampante.txt"},
        {"NUL ", "_NUL .txt"},
        {"COM0", "COM0.txt"},
        {"CONSOLE", "CONSOLE.txt"},
        {"nul-braille", "nul-braille.txt"},
    };
    for (const auto& c : casi) EXPECT_EQ(NomeFileCopia(c.box), c.nome) << c.box;
}

}  // namespace
