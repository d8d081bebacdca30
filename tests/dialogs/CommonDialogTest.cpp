/*
 * Compares the helpers that build an open-file request with tables of exact strings and bit
 * values, then runs whole requests against a fake chooser. Each request test fills a
 * ParametriApertura, hands it to VBGetOpenFileName, and checks either the record that reached the
 * chooser or the parameters afterwards. The parameters carry data both ways, so success and
 * failure are both judged by which fields were overwritten and which were left alone. No real
 * dialog opens: the fake's return value and its optional callback decide the outcome.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CommonDialog.h"

using namespace std::string_literals;

namespace velmarin {
namespace {

TEST(ConvertiFiltro, SeparatorsBecomeNulAndTwoNulsClose) {
    struct Caso {
        std::string filtro, atteso;
    };
    // The s suffix matters: a plain literal turned into a std::string would stop at its first NUL
    // and the comparison would lose the rest. In the last row the two bars become two NULs and the
    // closing pair follows, so four are expected. The space after the bar in the third row is
    // kept, not trimmed.
    const std::vector<Caso> casi = {
        {"Tutti i Files (*.*)|*.*", "Tutti i Files (*.*)\0*.*\0\0"s},
        {"", "\0\0"s},
        {"All (*.*)| *.*", "All (*.*)\0 *.*\0\0"s},
        // No escape: a colon inside a description splits it like a bar.
        {"Testo: note|*.txt", "Testo\0 note\0*.txt\0\0"s},
        {"A|*.a:B|*.b", "A\0*.a\0B\0*.b\0\0"s},
        {"||", "\0\0\0\0"s},
    };
    for (const auto& c : casi) EXPECT_EQ(ConvertiFiltro(c.filtro), c.atteso) << c.filtro;
}

TEST(CalcolaFlags, HookAndTemplateClearedOthersKeptFourBitsAdded) {
    struct Caso {
        std::int32_t flags;
        bool mustExist, multi, readOnly, hide;
        std::uint32_t atteso;
    };
    // The row with all four switches on adds up to 0x1000 + 0x200 + 0x4 + 0x1 = 0x1205. The bits
    // 0x20 and 0x40 are removed even when the caller sets them, so -1, with every bit set, loses
    // 0x60 and gives 0xFFFFFF9F.
    const std::vector<Caso> casi = {
        {0, true, false, false, false, 0x1000},  // the load-file command's request
        {0, false, false, false, false, 0},
        {0x20, false, false, false, false, 0},
        {0x40, false, false, false, false, 0},
        {0x60 | 0x80000 | 0x8, false, false, false, false, 0x80008},
        {0, true, true, true, true, 0x1205},
        {0x1000, false, false, false, false, 0x1000},  // the caller's own bit stays
        {-1, false, false, false, false, 0xFFFFFF9Fu},
    };
    for (const auto& c : casi)
        EXPECT_EQ(CalcolaFlags(c.flags, c.mustExist, c.multi, c.readOnly, c.hide), c.atteso)
            << std::hex << c.flags;
}

TEST(CoppiaFiltro, PairNumberedFromOne) {
    // Already in converted form, "Testi\0*.txt\0Tutti\0*.*\0\0", which is what CoppiaFiltro walks.
    // Pair 2 therefore begins at index 12, just after the second NUL, and is returned without the
    // NUL that ends it.
    const std::string due = ConvertiFiltro("Testi|*.txt|Tutti|*.*");
    struct Caso {
        std::string filtro;
        std::int32_t n;
        std::string atteso;
    };
    const std::vector<Caso> casi = {
        {ConvertiFiltro("Tutti i Files (*.*)|*.*"), 1, "Tutti i Files (*.*)\0*.*"s},
        {due, 1, "Testi\0*.txt"s},
        {due, 2, "Tutti\0*.*"s},
        {due, 3, ""},
        {due, 0, ""},
        {due, -1, ""},
        {"", 1, ""},
        {ConvertiFiltro(""), 1, ""},
        // An empty description ends the list: nothing after it is a filter.
        {ConvertiFiltro("A|*.a||*.b"), 2, ""},
    };
    for (const auto& c : casi) EXPECT_EQ(CoppiaFiltro(c.filtro, c.n), c.atteso) << c.n;
}

TEST(RiempiBuffer, PadsToTwoHundredSixtyCharacters) {
    EXPECT_EQ(RiempiBuffer(""), std::string(260, '\0'));
    EXPECT_EQ(RiempiBuffer("abc"), "abc" + std::string(257, '\0'));
    // Characters, not bytes: "è" is two bytes of UTF-8 and one character of the code page.
    EXPECT_EQ(RiempiBuffer("\xC3\xA8"), "\xC3\xA8" + std::string(259, '\0'));
    // Padding never shortens: a text over 260 characters comes back whole. The length limit is
    // kept by VBGetOpenFileName, which has to check before relying on the buffer size.
    EXPECT_EQ(RiempiBuffer(std::string(300, 'x')), std::string(300, 'x'));
}

// Records the request it receives and answers as told, changing the record like a chooser would.
class SelettoreRegistrato : public SelettoreFile {
public:
    std::vector<RecordApertura> ricevuti;
    // 1 is the only result the request takes as success, so a test that sets nothing gets an
    // accepting chooser.
    int esito = 1;
    std::function<void(RecordApertura&)> scelta;

    int GetOpenFileName(RecordApertura& record) override {
        // The copy is taken before the callback changes the record, so ricevuti holds what the
        // request sent and not what the chooser answered.
        ricevuti.push_back(record);
        if (scelta) scelta(record);
        return esito;
    }
};

// The arguments of the load-file command.
ParametriApertura richiestaCaricaFile() {
    ParametriApertura p;
    p.Filename = "";
    p.FileTitle = "";
    p.FileMustExist = true;
    p.Filter = "Tutti i Files (*.*)|*.*";
    p.FilterIndex = 1;
    p.InitDir = "/home/utente/Documenti/";
    p.DlgTitle = "Carica File";
    p.Owner = 0x1234;
    return p;
}

// Leaves both names padded with NULs to 260 characters, so the tests of success also prove that
// the padding is cut off on the way back.
void scegli(RecordApertura& r, const std::string& file, const std::string& titolo) {
    r.lpstrFile = RiempiBuffer(file);
    r.lpstrFileTitle = RiempiBuffer(titolo);
}

TEST(VBGetOpenFileName, RecordFilledForTheChooser) {
    SelettoreRegistrato selettore;
    selettore.esito = 0;
    ParametriApertura p = richiestaCaricaFile();
    p.Filename = "proposto.txt";
    p.FileTitle = "t";
    p.DefaultExt = "txt";
    // 0x60 must be dropped, 0x8 must pass through, and FileMustExist adds 0x1000, which gives the
    // 0x1008 expected below.
    p.flags = 0x60 | 0x8;
    cCommonDialog(selettore).VBGetOpenFileName(p);

    // ASSERT rather than EXPECT, because the next line indexes the vector and must not run when it
    // is empty.
    ASSERT_EQ(selettore.ricevuti.size(), 1u);
    const RecordApertura& r = selettore.ricevuti[0];
    EXPECT_EQ(r.hwndOwner, 0x1234);
    EXPECT_EQ(r.lpstrFilter, "Tutti i Files (*.*)\0*.*\0\0"s);
    EXPECT_EQ(r.nFilterIndex, 1);
    EXPECT_EQ(r.lpstrFile, "proposto.txt" + std::string(248, '\0'));
    EXPECT_EQ(r.lpstrFileTitle, "t" + std::string(259, '\0'));
    EXPECT_EQ(r.lpstrInitialDir, "/home/utente/Documenti/");
    EXPECT_EQ(r.lpstrTitle, "Carica File");
    EXPECT_EQ(r.lpstrDefExt, "txt");
    EXPECT_EQ(r.Flags, 0x1008u);
}

TEST(VBGetOpenFileName, OmittedValuesReachTheChooser) {
    SelettoreRegistrato selettore;
    selettore.esito = 0;
    ParametriApertura p;  // every parameter omitted but the file name
    cCommonDialog(selettore).VBGetOpenFileName(p);

    ASSERT_EQ(selettore.ricevuti.size(), 1u);
    const RecordApertura& r = selettore.ricevuti[0];
    EXPECT_EQ(r.hwndOwner, 0);  // -1: no owner window
    // The default filter has a space before its pattern, and that space reaches the chooser
    // unchanged.
    EXPECT_EQ(r.lpstrFilter, "All (*.*)\0 *.*\0\0"s);
    EXPECT_EQ(r.nFilterIndex, 1);
    EXPECT_EQ(r.lpstrFile, std::string(260, '\0'));
    EXPECT_EQ(r.lpstrFileTitle, std::string(260, '\0'));
    EXPECT_EQ(r.Flags, 0x1000u);
}

TEST(VBGetOpenFileName, EmptyFilterGivesTwoNuls) {
    SelettoreRegistrato selettore;
    selettore.esito = 0;
    ParametriApertura p;
    // An empty filter set explicitly is not the same as an omitted one: it stays empty instead of
    // being replaced by the default "All" entry.
    p.Filter = "";
    cCommonDialog(selettore).VBGetOpenFileName(p);
    ASSERT_EQ(selettore.ricevuti.size(), 1u);
    EXPECT_EQ(selettore.ricevuti[0].lpstrFilter, "\0\0"s);
}

TEST(VBGetOpenFileName, SuccessWritesTheResultsBack) {
    SelettoreRegistrato selettore;
    selettore.scelta = [](RecordApertura& r) {
        scegli(r, "/home/utente/Documenti/lettera.txt", "lettera.txt");
    };
    ParametriApertura p = richiestaCaricaFile();
    ASSERT_TRUE(cCommonDialog(selettore).VBGetOpenFileName(p));

    EXPECT_EQ(p.Filename, "/home/utente/Documenti/lettera.txt");  // no NULs after it
    EXPECT_EQ(p.FileTitle, "lettera.txt");
    EXPECT_EQ(p.FilterIndex, 1);
    // Filter goes in as the whole list and comes back as the chosen pair alone, with a NUL between
    // description and pattern. A caller that needs the full list again has to keep its own copy.
    EXPECT_EQ(p.Filter, "Tutti i Files (*.*)\0*.*"s);
    EXPECT_EQ(p.flags, 0x1000);
    EXPECT_FALSE(p.ReadOnly);
    // Inputs that are never written back.
    EXPECT_EQ(p.InitDir, "/home/utente/Documenti/");
    EXPECT_EQ(p.DlgTitle, "Carica File");
    EXPECT_EQ(p.Owner, 0x1234);
    EXPECT_TRUE(p.FileMustExist);
}

TEST(VBGetOpenFileName, SuccessTakesFilterIndexFlagsAndReadOnlyFromTheChooser) {
    struct Caso {
        bool readOnlyIn;
        std::uint32_t flagsOut;
        std::int32_t indiceOut;
        bool readOnlyAtteso;
        std::string filtroAtteso;
    };
    // ReadOnly ends up true if it was passed true or if the returned flags contain bit 0x1, as in
    // 0x1001. Index 7 with only two filters is still a success: the number is written back as it
    // is and Filter becomes empty.
    const std::vector<Caso> casi = {
        {false, 0x1001, 2, true, "Tutti\0*.*"s},
        {true, 0x1000, 1, true, "Testi\0*.txt"s},  // passed true stays true without the bit
        {false, 0x1000, 1, false, "Testi\0*.txt"s},
        {false, 0x1000, 7, false, ""},  // a number that names no filter
    };
    for (const auto& c : casi) {
        SelettoreRegistrato selettore;
        selettore.scelta = [&c](RecordApertura& r) {
            scegli(r, "C:\\Dati\\a.txt", "a.txt");
            r.Flags = c.flagsOut;
            r.nFilterIndex = c.indiceOut;
        };
        ParametriApertura p = richiestaCaricaFile();
        p.Filter = "Testi|*.txt|Tutti|*.*";
        p.ReadOnly = c.readOnlyIn;
        ASSERT_TRUE(cCommonDialog(selettore).VBGetOpenFileName(p));
        EXPECT_EQ(p.flags, static_cast<std::int32_t>(c.flagsOut));
        EXPECT_EQ(p.FilterIndex, c.indiceOut);
        EXPECT_EQ(p.ReadOnly, c.readOnlyAtteso);
        EXPECT_EQ(p.Filter, c.filtroAtteso);
    }
}

TEST(VBGetOpenFileName, AnyResultButOneIsFailure) {
    // 2 and -1 are here because a plain test for nonzero would take them as success.
    for (int esito : {0, 2, -1}) {
        SelettoreRegistrato selettore;
        selettore.esito = esito;
        // Even a chooser that wrote a name before failing gives nothing back.
        selettore.scelta = [](RecordApertura& r) { scegli(r, "/tmp/x", "x"); };
        ParametriApertura p = richiestaCaricaFile();
        // The starting values differ from the cleared ones, so the checks below can tell a real
        // reset from a field that was never touched.
        p.Filename = "vecchio.txt";
        p.FileTitle = "vecchio";
        p.flags = 0x8;
        p.ReadOnly = true;
        EXPECT_FALSE(cCommonDialog(selettore).VBGetOpenFileName(p)) << esito;
        EXPECT_EQ(p.Filename, "");
        EXPECT_EQ(p.FileTitle, "");
        EXPECT_EQ(p.flags, 0);
        // On failure the index becomes -1, which can't be mistaken for a filter number since those
        // start at 1. ReadOnly is not reset and keeps the value passed in.
        EXPECT_EQ(p.FilterIndex, -1);
        EXPECT_EQ(p.Filter, "");
        EXPECT_TRUE(p.ReadOnly);
        EXPECT_EQ(p.InitDir, "/home/utente/Documenti/");
        EXPECT_EQ(p.DlgTitle, "Carica File");
        EXPECT_EQ(p.Owner, 0x1234);
    }
}

TEST(VBGetOpenFileName, NamesLongerThanTheBuffersAreRefusedWithoutAChooser) {
    for (bool titolo : {false, true}) {
        // esito stays 1, so a chooser that was reached would report success; the false result can
        // only come from the length check made beforehand.
        SelettoreRegistrato selettore;
        ParametriApertura p = richiestaCaricaFile();
        (titolo ? p.FileTitle : p.Filename) = std::string(261, 'x');
        EXPECT_FALSE(cCommonDialog(selettore).VBGetOpenFileName(p));
        EXPECT_TRUE(selettore.ricevuti.empty());
        EXPECT_EQ(p.Filename, "");
        EXPECT_EQ(p.FileTitle, "");
        EXPECT_EQ(p.FilterIndex, -1);
        EXPECT_EQ(p.Filter, "");
    }
    // Exactly 260 characters still fit (here 260 two-byte characters).
    SelettoreRegistrato selettore;
    selettore.esito = 0;
    ParametriApertura p = richiestaCaricaFile();
    std::string lungo;
    for (int i = 0; i < 260; ++i) lungo += "\xC3\xA8";
    p.Filename = lungo;
    cCommonDialog(selettore).VBGetOpenFileName(p);
    ASSERT_EQ(selettore.ricevuti.size(), 1u);
    // The name is 520 bytes but 260 characters, so a limit counted in bytes would refuse it. It
    // already fills the buffer, hence no NUL is added.
    EXPECT_EQ(selettore.ricevuti[0].lpstrFile, lungo);
}

}  // namespace
}  // namespace velmarin
