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

}  // namespace
