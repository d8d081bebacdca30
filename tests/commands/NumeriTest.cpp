// The numeric test of the regional settings and the reading of a value with "." only: two rules
// that deliberately differ ("9,5" passes under a decimal comma and reads as 9).
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "Numeri.h"

#ifndef _WIN32
#include <locale.h>
#endif

using namespace velmarin;

namespace {

// Checks IsNumeric, which judges a whole text against a given FormatoNumeri, and Val, which takes
// no format and returns the number a text starts with. The constants below feed the IsNumeric
// tables, while formatoRegionale is tested apart, on Windows against the user's settings and
// elsewhere through LC_ALL. The C numeric locale and LC_ALL belong to the whole process, so the
// tests that change them put them back.
const FormatoNumeri punto{'.', ','};
const FormatoNumeri virgola{',', '.'};
// A '\0' group separator means that no character groups digits.
const FormatoNumeri senzaMigliaia{'.', '\0'};

// Only the form counts, not the range, so "1e999" passes. Group sizes and positions are loose:
// "1.2.3" passes under a decimal comma because both points group, but fails under a decimal point,
// where the second one is a stranger. Spaces and tabs may surround the number, a line feed may
// not.
TEST(IsNumeric, WholeTextMustBeANumberAsTheFormatWritesIt) {
    struct Caso {
        const char* testo;
        bool conPunto, conVirgola;
    } casi[] = {
        {"29", true, true},
        {"7.9", true, true},  // "." groups under a decimal comma; Val reads 7.9
        {" 0.00 ", true, true},
        {"\t2.7  ", true, true},
        {"-3", true, true},
        {"+3", true, true},
        {"9,5", true, true},  // a group under ".", the decimal part under ","
        {"1,000.5", true, false},
        {"1.000,5", false, true},
        {"1,234,567", true, false},
        {".5", true, false},
        {"5.", true, false},
        {",5", false, true},
        {"1e5", true, true},
        {"2.5E-3", true, true},
        {"1e+07", true, true},
        {"1e999", true, true},
        {"", false, false},
        {"   ", false, false},
        {"abc", false, false},
        {"12abc", false, false},
        {"1 2", false, false},
        {"1.2.3", false, true},
        {"1,2,3", true, false},
        {"-", false, false},
        {"+", false, false},
        {".", false, false},
        {"- 3", false, false},
        {"--3", false, false},
        {"3-", false, false},
        {"1e", false, false},
        {"1e+", false, false},
        {"e5", false, false},
        {".e5", false, false},
        {",1", false, true},
        {"1,", false, true},
        {"1,,0", false, false},
        {"1.,0", false, false},
        {"1e5.0", false, false},
        {"0x10", false, false},
        {"1\n", false, false},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(IsNumeric(c.testo, punto), c.conPunto) << '"' << c.testo << "\" with a point";
        EXPECT_EQ(IsNumeric(c.testo, virgola), c.conVirgola) << '"' << c.testo << "\" with a comma";
    }
}

TEST(IsNumeric, NoGroupSeparatorWhenTheLocaleGroupsWithNothing) {
    EXPECT_TRUE(IsNumeric("1000.5", senzaMigliaia));
    EXPECT_FALSE(IsNumeric("1,000", senzaMigliaia));
    // The literal is split because "\0000" would be read as one octal escape followed by a single
    // zero. The explicit length keeps the text from ending at the NUL, which would leave "1", a
    // valid number.
    EXPECT_FALSE(IsNumeric(std::string("1\0" "000", 5), senzaMigliaia));
}

// Spaces, tabs and line feeds are skipped even between digits, so "1 2" gives 12, but a carriage
// return stops the reading. An exponent without digits is dropped: "1e+" gives 1. Exponents too
// large for a 32-bit integer must still end in infinity or zero.
TEST(Val, ReadsWithAPointOnlySkippingBlanksAndStoppingAtTheFirstStranger) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Caso {
        const char* testo;
        double valore;
    } casi[] = {
        {"29", 29},        {"7.9", 7.9},         {" 0.00 ", 0},       {"  2.7\t", 2.7},
        {"-3", -3},        {"+3", 3},            {"9,5", 9},          {"1,000.5", 1},
        {"abc", 0},        {"", 0},              {"   ", 0},          {"1 2", 12},
        {"1\t2\n3", 123},  {"- 1 . 5", -1.5},    {"12abc", 12},       {"1.2.3", 1.2},
        {".5", 0.5},       {"5.", 5},            {".", 0},            {"-", 0},
        {"--3", 0},        {"\r5", 0},           {"5\r6", 5},         {"1e3", 1000},
        {"1E3", 1000},     {"2.5e-1", 0.25},     {"1 e 2", 100},      {"1e+ 2", 100},
        {"1e", 1},         {"1e+", 1},           {"1ex", 1},          {"e5", 0},
        {"1e999", inf},    {"-1e999", -inf},     {"1e-999", 0},       {"0.0001e999999999999", inf},
        {"100000e-999999999999", 0},             {"0e999", 0},        {"15.5", 15.5},
        {"0.1", 0.1},      {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const auto& c : casi) {
        const double v = Val(c.testo);
        EXPECT_EQ(v, c.valore) << '"' << c.testo << '"';
        // Negative zero compares equal to 0, so the check above cannot catch it; "-" must give a
        // plain zero.
        EXPECT_FALSE(std::signbit(v) && v == 0) << '"' << c.testo << "\" reads as negative zero";
    }
    EXPECT_TRUE(std::signbit(Val("-0.5")));
}

TEST(Val, IgnoresTheCLocale) {
    // The window toolkit sets the C locale from the environment; a decimal comma there must not
    // change what "2.5" reads as. Only checked where such a locale is installed.
    const char* virgole[] = {"it_IT.UTF-8", "it_IT.utf8", "de_DE.UTF-8", "fr_FR.UTF-8",
                             "Italian_Italy.1252"};
    // Copied into a string because later setlocale calls may overwrite the returned buffer.
    const std::string prima = std::setlocale(LC_NUMERIC, nullptr);
    const char* trovato = nullptr;
    for (const char* nome : virgole) {
        // A successful call also installs the locale, which stays active for the two readings
        // below.
        if (std::setlocale(LC_NUMERIC, nome) != nullptr) {
            trovato = nome;
            break;
        }
    }
    // Nothing needs restoring here, since a failed setlocale leaves the locale as it was.
    if (trovato == nullptr) GTEST_SKIP() << "no decimal-comma locale installed";
    const double letto = Val("2.5");
    const double virgola25 = Val("2,5");
    // Restored before the expectations, so they run under the original locale.
    std::setlocale(LC_NUMERIC, prima.c_str());
    EXPECT_EQ(letto, 2.5) << trovato;
    EXPECT_EQ(virgola25, 2) << trovato;
}

#ifdef _WIN32
TEST(FormatoRegionale, UserSettingsGiveASingleAsciiDecimalSeparator) {
    const auto f = formatoRegionale();
    EXPECT_NE(f.separatoreDecimale, '\0');
    // Without the cast, a byte from 0x80 up could be negative where char is signed and would pass.
    EXPECT_LT(static_cast<unsigned char>(f.separatoreDecimale), 0x80);
    EXPECT_NE(f.separatoreDecimale, f.separatoreMigliaia);
}
#else
// Sets LC_ALL for one test and puts the previous value back.
class Ambiente : public ::testing::Test {
protected:
    // Empty when LC_ALL was not set, which differs from being set to an empty text.
    std::optional<std::string> prima;
    void SetUp() override {
        if (const char* v = std::getenv("LC_ALL")) prima = v;
    }
    // Runs after a failed assertion or a skip too, so the variable never leaks into later tests.
    void TearDown() override {
        if (prima) {
            setenv("LC_ALL", prima->c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
    }
};

using FormatoRegionale = Ambiente;

TEST_F(FormatoRegionale, CLocaleWritesAPointAndNoGroups) {
    // LC_ALL outranks LC_NUMERIC and LANG, so the machine's own settings do not matter.
    setenv("LC_ALL", "C", 1);
    const auto f = formatoRegionale();
    EXPECT_EQ(f.separatoreDecimale, '.');
    EXPECT_EQ(f.separatoreMigliaia, '\0');
}

TEST_F(FormatoRegionale, MissingLocaleFallsBackToPointAndComma) {
    setenv("LC_ALL", "xx_NOWHERE.bogus", 1);
    FormatoNumeri f;
    ASSERT_NO_THROW(f = formatoRegionale());
    EXPECT_EQ(f.separatoreDecimale, '.');
    EXPECT_EQ(f.separatoreMigliaia, ',');
}

TEST_F(FormatoRegionale, ItalianWritesACommaAndGroupsWithAPoint) {
    setenv("LC_ALL", "it_IT.UTF-8", 1);
    // Probes whether the locale named by the environment exists, without changing the one in use.
    const locale_t italiano = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (italiano == static_cast<locale_t>(0)) GTEST_SKIP() << "it_IT.UTF-8 is not installed";
    freelocale(italiano);
    const auto f = formatoRegionale();
    EXPECT_EQ(f.separatoreDecimale, ',');
    EXPECT_EQ(f.separatoreMigliaia, '.');
    EXPECT_TRUE(IsNumeric("9,5", f));
    EXPECT_EQ(Val("9,5"), 9);
}

#endif

}  // namespace
