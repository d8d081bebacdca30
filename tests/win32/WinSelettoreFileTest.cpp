/*
 * Checks how a request record becomes the Win32 OPENFILENAMEA structure, without opening a dialog.
 * Each test starts from the same base record, changes fields where its case needs it, converts the
 * record with RiempiOPENFILENAME and reads the result back. The BufferApertura passed in is
 * declared before the structure and stays alive through those reads.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "TestoPiattaforma.h"
#include "WinSelettoreFile.h"

using namespace std::string_literals;

namespace velmarin {
namespace {

// lpstrDefExt is left unset here, so the base record also covers the null extension case.
RecordApertura recordCaricaFile() {
    RecordApertura r;
    r.hwndOwner = 0x10A2;
    // The s suffix keeps the embedded NULs; a plain literal would end at the first one. Length: 19
    // + 1 + 3 + 2 = 25, the count read back later.
    r.lpstrFilter = "Tutti i Files (*.*)\0*.*\0\0"s;
    r.nFilterIndex = 1;
    r.lpstrFile = RiempiBuffer("");
    r.lpstrFileTitle = RiempiBuffer("");
    r.lpstrInitialDir = "C:\\Dati\\";
    r.lpstrTitle = "Carica File";
    r.Flags = 0x1000;
    return r;
}

TEST(RiempiOPENFILENAME, PlatformSizeAndTheRequestMembers) {
    BufferApertura b;
    const OPENFILENAMEA o = RiempiOPENFILENAME(recordCaricaFile(), b);

    EXPECT_EQ(o.lStructSize, sizeof(OPENFILENAMEA));
    if (sizeof(void*) == 8) {
        EXPECT_NE(o.lStructSize, 76u);  // the 32-bit size fails on Win64
    }
    EXPECT_EQ(o.hwndOwner, reinterpret_cast<HWND>(0x10A2));
    // ASSERT stops the test here, before a null pointer could reach the std::string constructor.
    ASSERT_NE(o.lpstrFilter, nullptr);
    EXPECT_EQ(std::string(o.lpstrFilter, 25), "Tutti i Files (*.*)\0*.*\0\0"s);
    EXPECT_EQ(o.nFilterIndex, 1u);
    EXPECT_EQ(o.nMaxFile, 260u);
    EXPECT_EQ(o.nMaxFileTitle, 260u);
    ASSERT_NE(o.lpstrFile, nullptr);
    // 261 is the 260 passed as nMaxFile plus one terminator, so stale bytes anywhere in the buffer
    // would show.
    EXPECT_EQ(std::string(o.lpstrFile, 261), std::string(261, '\0'));
    EXPECT_EQ(std::string(o.lpstrFileTitle, 261), std::string(261, '\0'));
    EXPECT_STREQ(o.lpstrInitialDir, "C:\\Dati\\");
    EXPECT_STREQ(o.lpstrTitle, "Carica File");
    EXPECT_EQ(o.lpstrDefExt, nullptr);
    EXPECT_EQ(o.Flags, 0x1000u);

    // Nothing else is set: no instance, custom filter, hook, template or custom data.
    EXPECT_EQ(o.hInstance, nullptr);
    EXPECT_EQ(o.lpstrCustomFilter, nullptr);
    EXPECT_EQ(o.nMaxCustFilter, 0u);
    EXPECT_EQ(o.nFileOffset, 0);
    EXPECT_EQ(o.nFileExtension, 0);
    EXPECT_EQ(o.lCustData, 0);
    EXPECT_EQ(o.lpfnHook, nullptr);
    EXPECT_EQ(o.lpTemplateName, nullptr);
    EXPECT_EQ(o.pvReserved, nullptr);
    EXPECT_EQ(o.dwReserved, 0u);
    EXPECT_EQ(o.FlagsEx, 0u);
}

TEST(RiempiOPENFILENAME, ProposedNamesKeepAFullBufferTerminated) {
    RecordApertura r = recordCaricaFile();
    r.lpstrFile = RiempiBuffer("lettera.txt");
    r.lpstrFileTitle = RiempiBuffer(std::string(260, 'x'));
    r.lpstrDefExt = "txt";
    r.hwndOwner = 0;
    BufferApertura b;
    const OPENFILENAMEA o = RiempiOPENFILENAME(r, b);
    // 11 characters of name plus 250 NULs make 261.
    EXPECT_EQ(std::string(o.lpstrFile, 261), "lettera.txt" + std::string(250, '\0'));
    // All 260 places are taken, so the terminator sits at index 260.
    EXPECT_EQ(std::string(o.lpstrFileTitle, 261), std::string(260, 'x') + '\0');
    EXPECT_STREQ(o.lpstrDefExt, "txt");
    EXPECT_EQ(o.hwndOwner, nullptr);
}

TEST(RiempiOPENFILENAME, TextsGoInTheSystemCodePage) {
    // The expected bytes E0 and E9 stand for these letters in 1252; another code page may map them
    // differently.
    if (GetACP() != 1252) GTEST_SKIP() << "the check is written for code page 1252, not " << GetACP();
    RecordApertura r = recordCaricaFile();
    r.lpstrInitialDir = "C:\\Citt\xC3\xA0\\";  // "à"
    r.lpstrFile = RiempiBuffer("perch\xC3\xA9.txt");
    BufferApertura b;
    const OPENFILENAMEA o = RiempiOPENFILENAME(r, b);
    EXPECT_STREQ(o.lpstrInitialDir, "C:\\Citt\xE0\\");
    // Two UTF-8 bytes shrink to one, giving 10 characters; the eleventh is the terminator.
    EXPECT_EQ(std::string(o.lpstrFile, 11), "perch\xE9.txt\0"s);
    EXPECT_EQ(CodePageInUtf8("C:\\Citt\xE0\\"), "C:\\Citt\xC3\xA0\\");
}

}  // namespace
}  // namespace velmarin
