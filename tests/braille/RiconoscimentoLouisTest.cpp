// The recognition of the embosser's code over liblouis's own display tables: each one answered
// with its cells is found in a few questions; and the built program, from a pipe and with
// --risposte, keeps what it found for the translation that follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>

#include "BrailleLouis.h"
#include "CartellaProva.h"
#include "LeggiFile.h"
#include "Processo.h"
#include "RiconoscimentoCodice.h"

using namespace velmarin;
using velmarin::test::leggiFile;
namespace fs = std::filesystem;

namespace {

BrailleLouis& louis() {
    static BrailleLouis b;
    return b;
}

TEST(RiconoscimentoLouis, EveryDisplayTableAnsweredWithItsOwnCellsIsFoundInAtMostSixQuestions) {
    const std::vector<CodiceCandidato> codici = louis().codiciEmbosser();
    std::vector<std::string> nomi;
    for (const auto& c : codici) nomi.push_back(c.nome);
    // The ten that the embossers in use read, at least.
    for (const char* atteso : {"en-us-brf.dis", "text_nabcc.dis", "de-de.dis", "de-eurobrl6.dis",
                               "es-new.dis", "es-old.dis", "nl-BE.dis", "se-se.dis", "no-no.dis",
                               "da-dk-octobraille.dis"})
        EXPECT_NE(std::find(nomi.begin(), nomi.end(), atteso), nomi.end()) << atteso;
    std::cout << "Embossers' codes that the translation cannot use:";
    for (const auto& c : codici)
        if (!c.traducibile) std::cout << ' ' << c.nome;
    EXPECT_TRUE(std::find_if(codici.begin(), codici.end(), [](const auto& c) {
                    return c.nome == "en-us-brf.dis";
                })->traducibile);
    // What the folder holds besides: Unicode braille, a table of corrections.
    std::cout << "\nNot embossers' codes:";
    for (const auto& f : fs::directory_iterator("/usr/share/liblouis/tables"))
        if (f.path().extension() == ".dis" &&
            std::find(nomi.begin(), nomi.end(), f.path().filename().string()) == nomi.end())
            std::cout << ' ' << f.path().filename().string();
    std::cout << '\n';

    // Each table as an 8-dot embosser embosses it, and as a 6-dot one does (dots 7 and 8 left
    // out), where that is another reading.
    for (const bool seiPunti : {false, true}) {
        std::map<int, std::vector<std::string>> perDomande;
        for (const CodiceCandidato& codice : codici) {
            SCOPED_TRACE(codice.nome + (seiPunti ? " on 6 dots" : ""));
            std::array<int, 256> celle = codice.celle;
            bool altra = false;
            for (int& c : celle)
                if (seiPunti && c > 0x3F) {
                    c &= 0x3F;
                    altra = true;
                }
            if (seiPunti && !altra) continue;
            RiconoscimentoCodice r(codici);
            while (const auto c = r.domanda()) {
                const int cella = celle[static_cast<std::size_t>(*c)];
                // A code the table gives no cell: the user cannot read one either.
                ASSERT_EQ(r.rispondi(*c, cella < 0 ? "non so" : PuntiInTesto(cella)), "");
                ASSERT_LE(r.domande(), 40);
            }
            const EsitoRiconoscimento e = r.esito();
            ASSERT_NE(e.tipo, EsitoRiconoscimento::Tipo::Nessuno) << TestoEsito(e);
            EXPECT_NE(std::find(e.codici.begin(), e.codici.end(), codice.nome), e.codici.end())
                << TestoEsito(e);
            // Only tables that no printed code tells apart are named together.
            if (e.tipo == EsitoRiconoscimento::Tipo::Uguali) {
                EXPECT_TRUE(e.identici) << TestoEsito(e);
                for (const std::string& altro : e.codici) {
                    const auto& a = *std::find_if(codici.begin(), codici.end(),
                                                  [&](const auto& c) { return c.nome == altro; });
                    for (int c = kPrimoCodiceChiesto; c <= 255; ++c) {
                        const int x = a.celle[static_cast<std::size_t>(c)];
                        EXPECT_EQ(seiPunti && x > 0 ? x & 0x3F : x,
                                  celle[static_cast<std::size_t>(c)])
                            << altro << " code " << c;
                    }
                }
            }
            EXPECT_LE(r.domande(), 6);
            perDomande[r.domande()].push_back(codice.nome + (e.codici.size() > 1 ? "*" : ""));
        }
        std::cout << (seiPunti ? "On a 6-dot embosser, the tables with cells of 8 dots"
                               : "The display tables")
                  << ": questions asked (* named with tables identical to it):\n";
        for (const auto& [n, tabelle] : perDomande) {
            std::cout << "  " << n << ": " << tabelle.size() << " --";
            for (const auto& t : tabelle) std::cout << ' ' << t;
            std::cout << '\n';
        }
    }
}

TEST(RiconoscimentoLouis, TheCellsAreLibloisOwn) {
    const auto codici = louis().codiciEmbosser();
    auto trova = [&](const std::string& nome) -> const CodiceCandidato& {
        return *std::find_if(codici.begin(), codici.end(),
                             [&](const auto& c) { return c.nome == nome; });
    };
    // The cells of 36, 64 and 96 that tell the common codes apart.
    struct Caso {
        const char* nome;
        const char* c36;
        const char* c64;
        const char* c96;
    } casi[] = {
        {"en-us-brf.dis", "1246", "4", "0"},   {"text_nabcc.dis", "1246", "47", "4"},
        {"de-de.dis", "46", "345", "345"},     {"se-se.dis", "1246", "123567", "46"},
        {"no-no.dis", "25678", "4", "45"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const CodiceCandidato& t = trova(c.nome);
        EXPECT_EQ(PuntiInTesto(t.celle[36]), c.c36);
        EXPECT_EQ(PuntiInTesto(t.celle[64]), c.c64);
        EXPECT_EQ(PuntiInTesto(t.celle[96]), c.c96);
    }
}

// The built program, its settings in a folder of the test's own.
struct Programma : ::testing::Test {
    velmarin::test::CartellaProva cartella{"velmarin-riconosci-codice"};
    fs::path ini = cartella.percorso() / "config" / "Velmarin" / "Velmarin.ini";

    void SetUp() override {
        fs::create_directories(ini.parent_path());
        // The user's own file exists: it is the one read and written, never one beside the
        // program.
        std::ofstream(ini, std::ios::binary) << "Righe=25\r\nCaratteri=40\r\n";
    }
    velmarin::test::Processo processo(std::vector<std::string> argomenti,
                                      std::string ingresso = {}) const {
        argomenti.insert(argomenti.begin(), VELMARIN_PROGRAMMA);
        return {argomenti, cartella.percorso().string(),
                {{"XDG_CONFIG_HOME", (cartella.percorso() / "config").string()},
                 {"HOME", cartella.percorso().string()}, {"DISPLAY", ""},
                 {"WAYLAND_DISPLAY", ""}},
                std::move(ingresso)};
    }
};

TEST_F(Programma, FromAPipeAtATerminalAndWithRisposteTheSameCodeIsFoundAndKeptForTraduci) {
    // The questions the recognition asks of an embosser that reads de-de.dis, and its answers.
    const auto codici = louis().codiciEmbosser();
    const auto dede = *std::find_if(codici.begin(), codici.end(),
                                    [](const auto& c) { return c.nome == "de-de.dis"; });
    std::vector<std::pair<int, std::string>> risposte;
    RiconoscimentoCodice r(codici);
    while (const auto c = r.domanda()) {
        risposte.emplace_back(*c, PuntiInTesto(dede.celle[static_cast<std::size_t>(*c)]));
        r.rispondi(*c, risposte.back().second);
    }
    ASSERT_EQ(r.esito().tipo, EsitoRiconoscimento::Tipo::Trovato);
    std::string righe, elenco;
    for (const auto& [c, punti] : risposte) {
        righe += punti + "\n";
        elenco += (elenco.empty() ? "" : ",") + std::to_string(c) + "=" + punti;
    }
    const std::string risultato = "Il codice dell'embosser è de-de.dis: corrisponde a tutte le " +
                                  std::to_string(risposte.size()) + " celle indicate.\n";
    const std::string prima = leggiFile(ini);

    // From a pipe: a typo first, told and asked again; then "n" to the question whether to keep.
    const auto tubo = velmarin::test::esegui(processo({"riconosci-codice"}, "4x\n" + righe + "n\n"));
    EXPECT_EQ(tubo.stato, 0) << tubo.errori;
    EXPECT_EQ(tubo.uscita, risultato);
    EXPECT_NE(tubo.errori.find("velmarin: Quali punti ha la cella del codice " +
                               std::to_string(risposte[0].first)),
              std::string::npos)
        << tubo.errori;
    EXPECT_NE(tubo.errori.find("velmarin: \"x\" non è il numero di un punto"), std::string::npos);
    EXPECT_NE(tubo.errori.find("velmarin: Annullato: il codice dell'embosser non è cambiato.\n"),
              std::string::npos);
    EXPECT_EQ(leggiFile(ini), prima);

    // The same cells given at once: nothing asked but whether to keep it (the input ends: no).
    const auto date = velmarin::test::esegui(processo({"riconosci-codice", "--risposte", elenco}));
    EXPECT_EQ(date.stato, 0) << date.errori;
    EXPECT_EQ(date.uscita, risultato);
    EXPECT_EQ(date.errori.find("Quali punti"), std::string::npos) << date.errori;
    EXPECT_EQ(leggiFile(ini), prima);

    // At a terminal, each answer typed and Enter; --si keeps the code without asking.
    std::vector<std::string> tasti;
    for (const auto& [c, punti] : risposte) tasti.push_back(punti + "\r");
    const auto terminale = velmarin::test::eseguiSulTerminale(
        processo({"riconosci-codice", "--si"}), "Quali punti", tasti);
    EXPECT_EQ(terminale.stato, 0) << terminale.uscita;
    EXPECT_NE(terminale.uscita.find(risultato.substr(0, risultato.size() - 1)), std::string::npos)
        << terminale.uscita;
    EXPECT_NE(terminale.uscita.find("Il codice dell'embosser ora è de-de.dis, nel file " +
                                    ini.string() + "."),
              std::string::npos)
        << terminale.uscita;
    const std::string scritto = leggiFile(ini);
    EXPECT_EQ(scritto.rfind("CodiceBraille=de-de.dis\r\nDefaultPath=", 0), 0u) << scritto;
    EXPECT_NE(scritto.find("\r\nRighe=25\r\nCaratteri=40\r\n"), std::string::npos)
        << "only the code is new, the rest as the file had it: " << scritto;

    // The next translation goes out in that code: the bytes of lou_translate with de-de.dis.
    const std::string testo = "Il 25 aprile: costa 12,50?";
    cartella.file("t.txt", testo + "\n");
    const auto traduci = velmarin::test::esegui(processo({"traduci", "t.txt", "-o", "t.brf", "--numeri-pagina", "no"}));
    ASSERT_EQ(traduci.stato, 0) << traduci.errori;
    EXPECT_NE(traduci.uscita.find("codice dell'embosser de-de.dis"), std::string::npos)
        << traduci.uscita;
    velmarin::test::Processo lou;
    lou.argomenti = {VELMARIN_LOU_TRANSLATE, "-f",
                     "de-de.dis,/usr/share/liblouis/tables/it.tbl," VELMARIN_REGOLE_ITALIANO_FILE};
    lou.ingresso = testo + "\n";
    const auto atteso = velmarin::test::esegui(lou);
    ASSERT_EQ(atteso.stato, 0) << atteso.errori;
    ASSERT_EQ(atteso.uscita.back(), '\n');
    const std::string brf = leggiFile(cartella.percorso() / "t.brf");
    EXPECT_EQ(brf, atteso.uscita.substr(0, atteso.uscita.size() - 1) + "\r\n\f");
    EXPECT_NE(brf.find("aprile:"), std::string::npos) << "de-de.dis, not BRF's APRILE3: " << brf;
}

}  // namespace
