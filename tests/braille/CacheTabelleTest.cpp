// The cache of the tables' metadata: written once, reused while the key holds, rebuilt when a
// table is added, removed or changed or when the file is damaged; and the list the same with and
// without it, from the real liblouis.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BrailleLouis.h"
#include "CacheTabelle.h"
#include "CartellaProva.h"
#include "LeggiFile.h"

using namespace velmarin;
using namespace velmarin::test;
namespace fs = std::filesystem;

namespace {

louis::Metadati meta(std::string file, std::string lingua, std::string indice) {
    louis::Metadati m;
    m.file = std::move(file);
    m.lingua = std::move(lingua);
    m.nomeIndice = std::move(indice);
    return m;
}

bool uguali(const louis::Metadati& a, const louis::Metadati& b) {
    return a.file == b.file && a.lingua == b.lingua && a.tipo == b.tipo &&
           a.contrazione == b.contrazione && a.punti == b.punti && a.sistema == b.sistema &&
           a.grado == b.grado && a.regione == b.regione && a.variante == b.variante &&
           a.nomeIndice == b.nomeIndice && a.nomeVisualizzato == b.nomeVisualizzato;
}

std::vector<std::string> nomi(const std::vector<TabellaBraille>& t) {
    std::vector<std::string> r;
    for (const auto& x : t) r.push_back(x.nome + "|" + x.file + "|" + x.ricerca);
    return r;
}

TEST(CacheTabelle, TheKeyFollowsTheVersionAndTheNamesSizesAndTimesOfTheTablesFiles) {
    CartellaProva cartella("velmarin-chiave");
    cartella.file("it.tbl", "# una\n");
    cartella.file("de.tbl", "# due\n");
    const std::vector<std::string> cartelle{cartella.percorso().string()};
    const std::string prima = ChiaveTabelle("3.24.0", cartelle);
    EXPECT_EQ(ChiaveTabelle("3.24.0", cartelle), prima);
    EXPECT_NE(ChiaveTabelle("3.25.0", cartelle), prima);

    cartella.file("fr.tbl", "# tre\n");
    const std::string aggiunta = ChiaveTabelle("3.24.0", cartelle);
    EXPECT_NE(aggiunta, prima) << "a table added";
    fs::remove(cartella.percorso() / "fr.tbl");
    EXPECT_EQ(ChiaveTabelle("3.24.0", cartelle), prima) << "the same files again";
    cartella.file("de.tbl", "# due, più lunga\n");
    const std::string cambiata = ChiaveTabelle("3.24.0", cartelle);
    EXPECT_NE(cambiata, prima) << "a table rewritten";
    const auto ora = fs::last_write_time(cartella.percorso() / "de.tbl");
    fs::last_write_time(cartella.percorso() / "de.tbl", ora + std::chrono::seconds(5));
    EXPECT_NE(ChiaveTabelle("3.24.0", cartelle), cambiata) << "same size, another time";
    fs::remove(cartella.percorso() / "de.tbl");
    EXPECT_NE(ChiaveTabelle("3.24.0", cartelle), prima) << "a table removed";
}

TEST(CacheTabelle, WrittenOnceReusedWhileTheKeyHoldsAndRebuiltSilentlyWhenDamaged) {
    CartellaProva cartella("velmarin-cache");
    // In folders that do not exist yet.
    const std::string file = (cartella.percorso() / "utente" / "Velmarin" / "tabelle.txt").string();
    louis::Metadati strana = meta("/t/strana\\nome.ctb", "xx", "Nome\tcon\\tab\ne a capo\r");
    strana.nomeVisualizzato = "ultima \\";
    std::vector<louis::Metadati> tabelle{meta("/t/it.tbl", "it", "Italian"), strana,
                                         meta("/t/vuota.ctb", "", "")};
    int scansioni = 0;
    auto scansione = [&] {
        ++scansioni;
        return tabelle;
    };
    auto controlla = [&](const std::vector<louis::Metadati>& avute, const char* quando) {
        ASSERT_EQ(avute.size(), tabelle.size()) << quando;
        for (std::size_t i = 0; i < avute.size(); ++i)
            EXPECT_TRUE(uguali(avute[i], tabelle[i])) << quando << ": " << avute[i].file;
    };

    controlla(MetadatiConCache(file, "chiave 1", scansione), "the first time");
    EXPECT_EQ(scansioni, 1);
    ASSERT_TRUE(fs::exists(file));
    controlla(MetadatiConCache(file, "chiave 1", scansione), "from the cache");
    EXPECT_EQ(scansioni, 1) << "the cache was not reused";
    controlla(*LeggiCacheTabelle(file, "chiave 1"), "read back");

    // Tables that changed make another key: scanned again, and kept for that key.
    tabelle.pop_back();
    controlla(MetadatiConCache(file, "chiave 2", scansione), "another key");
    EXPECT_EQ(scansioni, 2);
    EXPECT_FALSE(LeggiCacheTabelle(file, "chiave 1"));
    controlla(*LeggiCacheTabelle(file, "chiave 2"), "the new key");

    const std::string intero = leggiFile(file);
    const std::string danni[] = {
        "",                                          // empty
        intero.substr(0, intero.size() / 2),         // cut short
        intero.substr(0, intero.rfind("fine ")),     // its last line lost
        intero + "/t/altra.ctb\n",                   // something after the end
        "rumore\n" + intero,                         // not its heading
        std::string(intero).replace(intero.find("/t/it.tbl") + 3, 2, "xx"),  // a byte changed
        std::string(intero).replace(intero.find("\tit\t"), 4, "\tit\\q"),  // a field broken
        std::string("\0\xff\x01", 3),
    };
    for (const std::string& danno : danni) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << danno;
        EXPECT_FALSE(LeggiCacheTabelle(file, "chiave 2")) << danno;
        const int prima = scansioni;
        controlla(MetadatiConCache(file, "chiave 2", scansione), "after damage");
        EXPECT_EQ(scansioni, prima + 1);
        EXPECT_EQ(leggiFile(file), intero) << "rebuilt whole";
    }

    // Where the cache cannot be written, the tables come all the same.
    const std::string bloccato = cartella.file("un-file", "") + "/tabelle.txt";
    controlla(MetadatiConCache(bloccato, "chiave 2", scansione), "no cache possible");
    EXPECT_FALSE(ScriviCacheTabelle(bloccato, "chiave 2", tabelle));
    for (const auto& voce : fs::directory_iterator(fs::path(file).parent_path()))
        EXPECT_EQ(voce.path().filename(), "tabelle.txt") << "a temporary file left behind";
}

TEST(CacheTabelle, TheSystemsListIsTheSameWithAndWithoutTheCacheAndAValidCacheIsWhatIsListed) {
    CartellaProva cartella("velmarin-cache-louis");
    const std::string file = BrailleLouis::FileCache((cartella.percorso() / "Velmarin").string());
    const std::vector<std::string> senza = nomi(BrailleLouis().tabelle());
    ASSERT_GT(senza.size(), 100u);
    EXPECT_EQ(nomi(BrailleLouis(file).tabelle()), senza) << "scanned, cache written";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(nomi(BrailleLouis(file).tabelle()), senza) << "from the cache";

    // The list is the cache's when its key holds: one table in it, one in the list.
    const std::string chiave = ChiaveTabelle(louis::Versione(), louis::CartelleTabelle());
    ASSERT_TRUE(ScriviCacheTabelle(file, chiave, {meta("/t/it.tbl", "it", "Italian")}));
    EXPECT_EQ(nomi(BrailleLouis(file).tabelle()),
              std::vector<std::string>{"Italiano|/t/it.tbl|language:it"});
    // Written for another liblouis: not trusted.
    ASSERT_TRUE(ScriviCacheTabelle(file, ChiaveTabelle("0.0.1", louis::CartelleTabelle()),
                                   {meta("/t/it.tbl", "it", "Italian")}));
    EXPECT_EQ(nomi(BrailleLouis(file).tabelle()), senza);
}

TEST(CacheTabelle, AKeptTableIsNamedFromItsOwnMetadataWithoutTheList) {
    CartellaProva cartella("velmarin-subito");
    const std::string file = BrailleLouis::FileCache(cartella.percorso().string());
    BrailleLouis b(file);
    const auto t = b.ritrovaSubito("language:it type:literary dots:6 region:it",
                                   "/usr/share/liblouis/tables/it.tbl");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->nome, "Italiano, 6 punti");
    EXPECT_EQ(t->ricerca, "language:it type:literary dots:6 region:it");
    EXPECT_FALSE(fs::exists(file)) << "the list was made for one table";
    // A file gone is found again by its query, through the list.
    const auto altra = b.ritrovaSubito("language:it type:literary dots:6 region:it",
                                       "/usr/share/liblouis/tables/it-nuova.tbl");
    ASSERT_TRUE(altra);
    EXPECT_EQ(altra->file, "/usr/share/liblouis/tables/it.tbl");
    EXPECT_FALSE(b.ritrovaSubito("language:xx", "/usr/share/liblouis/tables/xx.tbl"));
}

}  // namespace
