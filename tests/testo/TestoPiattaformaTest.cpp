// The one way a conversion into the system code page fails: "?" in place of what has no form
// there, never a look-alike, and the caller told.
#include "TestoPiattaforma.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace velmarin;
using namespace std::string_literals;

namespace {

struct Caso {
    std::string utf8, atteso;
    bool esatto;
};

void verifica(const Caso (&casi)[5]) {
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.utf8);
        bool esatto = !c.esatto;
        EXPECT_EQ(Utf8InCodePage(c.utf8, &esatto), c.atteso);
        EXPECT_EQ(esatto, c.esatto);
    }
    EXPECT_EQ(CodePageInUtf8("citt\xE0\0!"s), "citt\xC3\xA0\0!"s);
}

#ifdef _WIN32

TEST(CodePage, WhatHasNoFormBecomesAQuestionMarkAndIsTold) {
    if (GetACP() != 1252) GTEST_SKIP() << "the cases are written for code page 1252, not " << GetACP();
    const Caso casi[] = {
        {"", "", true},
        {"citt\xC3\xA0\0!"s, "citt\xE0\0!"s, true},
        // Best fit would make "Lodz", which could be another folder's or printer's name.
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "?\xF3" "d?", false},
        {"a\xFF" "b", "a?b", false},
        {"\xE2\x82\xAC", "\x80", true},  // the euro sign has a place in 1252
    };
    verifica(casi);
}

#else

TEST(CodePage, WhatHasNoFormBecomesAQuestionMarkAndIsTold) {
    const std::filesystem::path cartella =
        std::filesystem::temp_directory_path() / ("velmarin-testo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(cartella);
    const std::string comando = "localedef -i it_IT -f ISO-8859-1 '" +
                                (cartella / "it_IT.ISO-8859-1").string() + "' >/dev/null 2>&1";
    const bool fatto = std::system(comando.c_str()) == 0;
    setenv("LOCPATH", cartella.c_str(), 1);
    const bool impostato = fatto && std::setlocale(LC_ALL, "it_IT.ISO-8859-1") != nullptr;
    if (impostato) {
        const Caso casi[] = {
            {"", "", true},
            {"citt\xC3\xA0\0!"s, "citt\xE0\0!"s, true},
            // The euro sign is not in Latin-1; transliteration would make "EUR" of it.
            {"5 \xE2\x82\xAC", "5 ?", false},
            {"a\xFF" "b", "a?b", false},
            {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "?\xF3" "d?", false},
        };
        verifica(casi);
    }
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    std::filesystem::remove_all(cartella);
    if (!impostato) GTEST_SKIP() << "the locale it_IT.ISO-8859-1 cannot be built or set here";
}

TEST(CodePage, AUtf8LocaleLeavesTheTextAsItIsButTellsWhatIsNotUtf8) {
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    bool esatto = false;
    EXPECT_EQ(Utf8InCodePage("citt\xC3\xA0", &esatto), "citt\xC3\xA0");
    EXPECT_TRUE(esatto);
    EXPECT_EQ(Utf8InCodePage("a\xFF", &esatto), "a\xFF");
    EXPECT_FALSE(esatto);
    EXPECT_EQ(CodePageInUtf8("a\xFF"), "a\xFF");
    std::setlocale(LC_ALL, "C");
}

#endif

}  // namespace
