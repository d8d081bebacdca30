// The embosser's code page: the platform's tables as they come, the codes of the letters users
// meet, what has no code, and the names a user may give a page.
#include "PaginaCodici.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

using namespace velmarin;

namespace {

TEST(PaginaCodici, TheDefaultIsTheAnsiCodePageOnWindowsAndWindows1252Elsewhere) {
#ifdef _WIN32
    const UINT acp = GetACP();
    CPINFO info{};
    const bool unByte = GetCPInfo(acp, &info) && info.MaxCharSize == 1;
    EXPECT_EQ(PaginaCodici::Predefinita().numero(), unByte ? acp : 1252u) << "ANSI code page " << acp;
#else
    EXPECT_EQ(PaginaCodici::Predefinita().numero(), 1252u);
#endif
}

#ifndef _WIN32
TEST(PaginaCodici, Windows1252IsTheSystemConvertersOwnTable) {
    // The default page is kept in the program; it must be the very table iconv has.
    const PaginaCodici pagina = PaginaCodici::Predefinita();
    iconv_t cd = iconv_open("UTF-32LE", "CP1252");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (unsigned b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        unsigned char u[4] = {};
        char* in = &c;
        char* out = reinterpret_cast<char*>(u);
        std::size_t restaIn = 1, restaOut = 4;
        char32_t atteso = PaginaCodici::kNessunCarattere;
        if (iconv(cd, &in, &restaIn, &out, &restaOut) != static_cast<std::size_t>(-1) && restaOut == 0)
            atteso = u[0] | u[1] << 8 | u[2] << 16;
        EXPECT_EQ(pagina.carattere(static_cast<unsigned char>(b)), atteso) << "code " << b;
    }
    iconv_close(cd);
}
#endif

TEST(PaginaCodici, EachPageGivesItsLettersTheirCodesBothWays) {
    struct Caso {
        unsigned pagina;
        char32_t carattere;
        int codice;
    } casi[] = {
        {1252, U'è', 0xE8}, {1252, U'à', 0xE0}, {1252, U'€', 0x80}, {1252, U'’', 0x92},
        {1252, U'A', 0x41}, {1252, U'\x1b', 0x1B},
        {850, U'è', 0x8A}, {850, U'à', 0x85}, {850, U'ù', 0x97}, {850, U'═', 0xCD},
        {437, U'é', 0x82}, {437, U'ñ', 0xA4}, {437, U'░', 0xB0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE("page " + std::to_string(c.pagina) + ", code " + std::to_string(c.codice));
        const auto pagina = PaginaCodici::DaNumero(c.pagina);
        ASSERT_TRUE(pagina);
        EXPECT_EQ(pagina->numero(), c.pagina);
        EXPECT_EQ(pagina->codice(c.carattere), c.codice);
        EXPECT_EQ(pagina->carattere(static_cast<unsigned char>(c.codice)), c.carattere);
    }
}

TEST(PaginaCodici, UndefinedCodesAndControlsBeyondAsciiHaveNoCharacter) {
    const auto p1252 = PaginaCodici::DaNumero(1252);
    ASSERT_TRUE(p1252);
    for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(p1252->carattere(b), PaginaCodici::kNessunCarattere) << int(b);
    EXPECT_EQ(p1252->codice(U'\u0081'), -1);
    EXPECT_EQ(p1252->codice(PaginaCodici::kNessunCarattere), -1);
    EXPECT_EQ(p1252->codice(U'→'), -1);
    // ISO-8859-1 holds the controls 0x80 to 0x9F: none of them is a character to show or send.
    const auto latino1 = PaginaCodici::DaNumero(28591);
    ASSERT_TRUE(latino1);
    EXPECT_EQ(latino1->carattere(0x85), PaginaCodici::kNessunCarattere);
    EXPECT_EQ(latino1->codice(U'\u0085'), -1);
    EXPECT_EQ(latino1->codice(U'è'), 0xE8);
}

TEST(PaginaCodici, APageIsNamedByItsNumberWithOrWithoutItsPrefix) {
    struct Caso {
        const char* nome;
        unsigned numero;  // 0: no page
    } casi[] = {
        {"850", 850}, {" cp850 ", 850}, {"CP850", 850}, {"CP 850", 850}, {"cp-437", 437},
        {"IBM437", 437}, {"windows-1252", 1252}, {"Windows1252", 1252}, {"1250", 1250},
        {"", 0}, {"   ", 0}, {"cp", 0}, {"latino", 0}, {"850x", 0}, {"-850", 0},
        {"65001", 0},   // UTF-8: more than one byte a character
        {"932", 0},     // Japanese: more than one byte a character
        {"37", 0},      // EBCDIC: letters on other codes than ASCII's
        {"0", 0}, {"1", 0}, {"99999999", 0}, {"123456", 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const auto pagina = PaginaCodici::DaNome(c.nome);
        if (c.numero == 0) {
            EXPECT_FALSE(pagina);
        } else {
            ASSERT_TRUE(pagina);
            EXPECT_EQ(pagina->numero(), c.numero);
        }
    }
}

TEST(PaginaCodici, WhatHasNoCodeBecomesAQuestionMarkAndIsRecordedNeverALookAlike) {
    const PaginaCodici pagina = *PaginaCodici::DaNumero(1252);
    CaratteriSenzaCodice senza;
    std::string byte;
    pagina.codifica(U"città → ✓ Łódź €", byte, senza);
    pagina.codifica(U"→😀", byte, senza);  // a second piece adds to the same record
    EXPECT_EQ(byte, "citt\xE0 ? ? ?\xF3" "d? \x80??");
    EXPECT_EQ(senza.quanti, 6u);
    EXPECT_EQ(senza.primi, (std::vector<char32_t>{U'→', U'✓', U'Ł', U'ź', U'😀'}));
    EXPECT_FALSE(senza.altri);
    pagina.codifica(U"Ω→", byte, senza);
    EXPECT_EQ(senza.quanti, 8u);
    EXPECT_EQ(senza.primi.size(), CaratteriSenzaCodice::kPrimi);
    EXPECT_TRUE(senza.altri);

    // Long runs, taken many at a time: Latin-1's letters keep their codes in 1252, its controls
    // have none; in 850 the same letters have other codes.
    std::u32string vocali;
    for (int i = 0; i < 4; ++i) vocali += U"àèìòù";
    std::string in1252;
    CaratteriSenzaCodice senza1252;
    pagina.codifica(U"aaaaàèìòùÀÈÌÒÙ€ÿ\u0085bbbb" + vocali, in1252, senza1252);
    EXPECT_EQ(in1252, "aaaa\xE0\xE8\xEC\xF2\xF9\xC0\xC8\xCC\xD2\xD9\x80\xFF?bbbb"
                      "\xE0\xE8\xEC\xF2\xF9\xE0\xE8\xEC\xF2\xF9\xE0\xE8\xEC\xF2\xF9\xE0\xE8\xEC\xF2\xF9");
    EXPECT_EQ(senza1252.quanti, 1u);
    std::string in850;
    CaratteriSenzaCodice senza850;
    PaginaCodici::DaNumero(850)->codifica(vocali, in850, senza850);
    EXPECT_EQ(in850, "\x85\x8A\x8D\x95\x97\x85\x8A\x8D\x95\x97\x85\x8A\x8D\x95\x97\x85\x8A\x8D\x95\x97");
    EXPECT_EQ(senza850.quanti, 0u);
}

TEST(PaginaCodici, TheCodesAsTextShowEachCodesCharacterAndAMarkWhereItHasNone) {
    const PaginaCodici pagina = *PaginaCodici::DaNumero(1252);
    EXPECT_EQ(pagina.inUtf8("citt\xE0\r\n\x0c\x80\x81\xFF"), "citt\xC3\xA0\r\n\x0c\xE2\x82\xAC\xEF\xBF\xBD\xC3\xBF");
    const auto p850 = PaginaCodici::DaNumero(850);
    ASSERT_TRUE(p850);
    EXPECT_EQ(p850->inUtf8("\x8A\xCD"), "è═");
    EXPECT_EQ(CarattereInUtf8(U'😀'), "😀");
    EXPECT_EQ(CarattereInUtf8(0xD800), "\xEF\xBF\xBD");
    EXPECT_EQ(CarattereInUtf8(0x110000), "\xEF\xBF\xBD");
}

// How the reports of characters name one for a screen reader: its code point, written with at
// least four digits, and whether it shows anything by itself.
TEST(PaginaCodici, ACharacterIsNamedByItsCodePointAndControlsMarksAndJoinersShowNothing) {
    EXPECT_EQ(PuntoDiCodice(U'→'), "U+2192");
    EXPECT_EQ(PuntoDiCodice(U'è'), "U+00E8");
    EXPECT_EQ(PuntoDiCodice(U'😀'), "U+1F600");
    EXPECT_EQ(PuntoDiCodice(0x10FFFF), "U+10FFFF");
    for (char32_t c : {U'\t', char32_t{0x7F}, char32_t{0x85}, char32_t{0x301}, char32_t{0x200D},
                       char32_t{0x202F}, char32_t{0xFEFF}, char32_t{0xD800}})
        EXPECT_TRUE(CarattereInvisibile(c)) << PuntoDiCodice(c);
    for (char32_t c : {U'a', U'è', U'→', U'€', U'😀', char32_t{0xA0}})
        EXPECT_FALSE(CarattereInvisibile(c)) << PuntoDiCodice(c);
}

}  // namespace
