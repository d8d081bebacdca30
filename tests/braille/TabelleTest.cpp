// The tables as the window lists them: Italian names from the metadata, Italian first, every
// name its own, and a table found again by its name, its file or its query.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "BrailleLouis.h"
#include "Tabelle.h"

using namespace velmarin;

namespace {

// Metadata as a table's file would give them, without reading one. An empty punti stands for a
// table that does not tell its dots, and then the expected names have none either.
louis::Metadati meta(std::string file, std::string lingua, std::string tipo, std::string punti,
                     std::string indice) {
    louis::Metadati m;
    m.file = std::move(file);
    m.lingua = std::move(lingua);
    m.tipo = std::move(tipo);
    m.punti = std::move(punti);
    m.nomeIndice = std::move(indice);
    return m;
}

TEST(TabelleBraille, NamesAreItalianAndTheListPutsItalianFirstWithEveryNameItsOwn) {
    // Each name is checked alone first, then the same tables are listed together, where equal
    // names have to be told apart.
    struct Caso {
        louis::Metadati m;
        const char* nome;
    } casi[] = {
        {meta("/t/it.tbl", "it", "literary", "6", "Italian"), "Italiano, 6 punti"},
        {meta("/t/it-it-comp8.utb", "it", "computer", "8", "Italian, computer"),
         "Italiano informatico, 8 punti"},
        {meta("/t/en-ueb-g2.ctb", "en", "literary", "", "English, unified, contracted"),
         "Inglese UEB, abbreviato"},
        {meta("/t/en-us-comp6.ctb", "en", "computer", "6", "English, U.S., computer, 6-dot"),
         "Inglese informatico, Stati Uniti, 6 punti"},
        {meta("/t/da.ctb", "da", "literary", "6", "Danish, partially contracted, 6-dot, 1993"),
         "Danese, parzialmente abbreviato, 6 punti, 1993"},
        {meta("/t/cmn.ctb", "cmn-Hans", "literary", "", "Mandarin, mainland China"),
         "Cinese mandarino, Cina continentale"},
        // A language or a word Velmarin has no Italian for keeps the metadata's own.
        {meta("/t/xx.ctb", "xx", "literary", "", "Klingon, contracted, tlhIngan"),
         "Klingon, abbreviato, tlhIngan"},
    };
    std::vector<louis::Metadati> tutte;
    for (const auto& c : casi) {
        EXPECT_EQ(NomeItaliano(c.m), c.nome);
        tutte.push_back(c.m);
    }
    // Differs from en-ueb-g2.ctb only in its file, so both get the same Italian name. The list
    // must then add the file to both, not just to the second.
    tutte.insert(tutte.begin(), meta("/t/doppia.ctb", "en", "literary", "", "English, unified, contracted"));
    const std::vector<VoceTabella> elenco = OrdinaTabelle(tutte);
    std::vector<std::string> nomi;
    for (const auto& v : elenco) nomi.push_back(v.tabella.nome);
    // The two Italian tables lead. The others follow by their Italian names, not as given: Cinese
    // comes before Danese although its table was added later.
    EXPECT_EQ(nomi, (std::vector<std::string>{
                        "Italiano, 6 punti", "Italiano informatico, 8 punti",
                        "Cinese mandarino, Cina continentale",
                        "Danese, parzialmente abbreviato, 6 punti, 1993",
                        "Inglese UEB, abbreviato (doppia.ctb)", "Inglese UEB, abbreviato (en-ueb-g2.ctb)",
                        "Inglese informatico, Stati Uniti, 6 punti",
                        "Klingon, abbreviato, tlhIngan"}));
    // The query is made up of the language, type and dots of the metadata: "it", "literary" and
    // "6".
    EXPECT_EQ(elenco[0].tabella.ricerca, "language:it type:literary dots:6");
}

TEST(TabelleBraille, TheSystemsTablesAreListedAndFoundAgainByNameFileOrQuery) {
    // Uses the liblouis tables installed on the machine, so the paths and names below depend on
    // that package.
    BrailleLouis b;
    const std::vector<TabellaBraille> tabelle = b.tabelle();
    // Has to stop the test when it fails, since the entries 0 and 1 are read next.
    ASSERT_GT(tabelle.size(), 100u) << "Debian 12's liblouis-data lists some 200";
    EXPECT_EQ(tabelle[0].nome, "Italiano, 6 punti");
    EXPECT_EQ(tabelle[0].file, "/usr/share/liblouis/tables/it.tbl");
    EXPECT_EQ(tabelle[1].nome, "Italiano informatico, 8 punti");
    std::set<std::string> nomi;
    // insert() gives false in second when the name is already in the set, which makes a repeated
    // name fail.
    for (const auto& t : tabelle) EXPECT_TRUE(nomi.insert(t.nome).second) << t.nome << " twice";

    // The full name, the name in other capitals, the file without its folder, and a query must all
    // lead to the same table.
    for (const char* come : {"Inglese UEB, abbreviato", "inglese ueb, ABBREVIATO", "en-ueb-g2.ctb",
                             "language:en system:ueb contraction:full"}) {
        const auto t = b.cerca(come);
        // Stops before t is dereferenced if nothing was found.
        ASSERT_TRUE(t) << come;
        EXPECT_EQ(t->file, "/usr/share/liblouis/tables/en-ueb-g2.ctb") << come;
    }
    // Part of a name is not enough, even though two listed names begin with it.
    EXPECT_FALSE(b.cerca("Italiano"));
    EXPECT_FALSE(b.cerca("language:xx"));

    // A kept choice: by its file, or by its query once the file is gone.
    EXPECT_EQ(b.ritrova("", "/usr/share/liblouis/tables/en-ueb-g2.ctb")->nome,
              "Inglese UEB, abbreviato");
    // The file given is not the one found: the query kept with the choice leads back to it.tbl.
    EXPECT_EQ(b.ritrova(tabelle[0].ricerca, "/usr/share/liblouis/tables/it-nuovo.utb")->file,
              "/usr/share/liblouis/tables/it.tbl");
    // Neither the file nor the query leads to a table, so the result is empty and not some other
    // table.
    EXPECT_FALSE(b.ritrova("language:xx", "/usr/share/liblouis/tables/xx.utb"));
}

}  // namespace
