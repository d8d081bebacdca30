// The guided recognition of the embosser's code over four small codes of the test's own: the
// answers as typed, the questions, the result and keeping it in the settings.
#include <gtest/gtest.h>

#include <string>

#include "BrailleCodici.h"
#include "CartellaProva.h"
#include "FinestraDoppia.h"
#include "FormStampa.h"
#include "LeggiFile.h"
#include "RiconoscimentoCodice.h"

using namespace velmarin;
using namespace velmarin::test;

namespace {

TEST(LeggiRisposta, DotsInAnyOrderBlankSkipAndMistakes) {
    using Tipo = RispostaCella::Tipo;
    struct Caso {
        const char* testo;
        Tipo tipo;
        unsigned punti;
        const char* errore;  // a part of it
    } casi[] = {
        {"1246", Tipo::Punti, 0b101011, ""},
        {"6 4 2 1", Tipo::Punti, 0b101011, ""},
        {"1-2-4-6", Tipo::Punti, 0b101011, ""},
        {"1,2.4+6", Tipo::Punti, 0b101011, ""},
        {"78", Tipo::Punti, 0b11000000, ""},
        {"", Tipo::Punti, 0, ""},
        {"   ", Tipo::Punti, 0, ""},
        {"0", Tipo::Punti, 0, ""},
        {" Non  So ", Tipo::NonSo, 0, ""},
        {"129", Tipo::Errata, 0, "Il punto 9 non c'è"},
        {"12a", Tipo::Errata, 0, "\"a\" non è il numero di un punto"},
        {"1è", Tipo::Errata, 0, "\"è\" non è il numero di un punto"},
        {"121", Tipo::Errata, 0, "Il punto 1 è scritto due volte"},
        {"10", Tipo::Errata, 0, "0 va scritto da solo"},
        {"non lo so", Tipo::Errata, 0, "\"n\" non è il numero di un punto"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.testo);
        const RispostaCella r = LeggiRisposta(c.testo);
        EXPECT_EQ(r.tipo, c.tipo);
        if (c.tipo == Tipo::Punti) {
            EXPECT_EQ(r.punti, c.punti);
        }
        EXPECT_NE(r.errore.find(c.errore), std::string::npos) << r.errore;
        EXPECT_EQ(r.errore.empty(), c.tipo != Tipo::Errata);
    }
    EXPECT_EQ(PuntiInTesto(0b101011), "1246");
    EXPECT_EQ(PuntiInTesto(0), "0");
}

TEST(LeggiRisposte, CodesWithTheirAnswersAndTheMistakesOfTheList) {
    std::string errore;
    auto r = LeggiRisposte("36=1246,64=4,96=0", errore);
    ASSERT_EQ(r.size(), 3u) << errore;
    EXPECT_EQ(r[0], (std::pair<int, std::string>{36, "1246"}));
    EXPECT_EQ(r[2], (std::pair<int, std::string>{96, "0"}));
    r = LeggiRisposte("36=1,2,4,6,64=", errore);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].second, "1,2,4,6") << "a comma inside an answer separates its dots";
    EXPECT_EQ(r[1].second, "");

    struct Caso {
        const char* testo;
        const char* errore;
    } casi[] = {
        {"1246", "manca \"=\""},
        {"32=0", "\"32\" non è un codice"},
        {"256=1", "\"256\" non è un codice"},
        {"x=1", "\"x\" non è un codice"},
        {"36=1,36=2", "il codice 36 ha due risposte"},
    };
    for (const Caso& c : casi) {
        errore.clear();
        EXPECT_TRUE(LeggiRisposte(c.testo, errore).empty()) << c.testo;
        EXPECT_NE(errore.find(c.errore), std::string::npos) << c.testo << ": " << errore;
    }
}

// Every cell c % 64, but: beta has 123456 at 64, gamma that and a blank cell at 96; alfa-copia is
// alfa again.
CodiceCandidato codice(const char* nome, int a64, int a96) {
    CodiceCandidato c{nome, {}};
    for (int i = 0; i < 256; ++i) c.celle[static_cast<std::size_t>(i)] = i % 64;
    if (a64 >= 0) c.celle[64] = a64;
    if (a96 >= 0) c.celle[96] = a96;
    return c;
}

struct BrailleDoppio : BrailleCodici {
    BrailleDoppio()
        : BrailleCodici({codice("alfa.dis", -1, -1), codice("alfa-copia.dis", -1, -1),
                         codice("beta.dis", 63, -1), codice("gamma.dis", 63, 0)}) {}
};

struct Riconosci : ::testing::Test {
    CartellaProva app{"velmarin-riconosci"};
    FinestraDoppia finestra;
    SpoolerRegistratore spooler;
    IstanzaDoppia istanza;
    BrailleDoppio braille;
    std::unique_ptr<FormStampa> form;

    void SetUp() override {
        spooler.elenco = {"Embosser"};
        spooler.predefinitaDiSistema = "Embosser";
        app.file("Velmarin.ini", "DefaultPath=/documenti/\r\nRighe=25\r\nCaratteri=40\r\n");
        form = std::make_unique<FormStampa>(finestra, spooler, istanza,
                                            AmbienteApplicazione{app.percorso().string(), ""});
        form->braille = &braille;
        ASSERT_TRUE(form->Form_Load());
    }
    std::string ini() const { return leggiFile(app.percorso() / "Velmarin.ini"); }
    std::vector<std::string> testi() const {
        std::vector<std::string> t;
        for (const auto& b : finestra.box.mostrati) t.push_back(b.testo);
        return t;
    }
};

const std::string kDomanda64 =
    "Quali punti ha la cella del codice 64 (@)? Scrivere i numeri dei punti, per esempio 4, o 0 "
    "per la cella vuota. Se la cella non si legge: non so.";

TEST_F(Riconosci, ATypoIsToldAndAskedAgainASkippedCodeGivesWayAndABlankCellAnswers) {
    finestra.risposteCella = {"12345x", "non so", ""};
    EXPECT_EQ(form->RiconosciCodice(), EsitoComando::Riuscito);
    ASSERT_EQ(finestra.domande.size(), 3u);
    // 64 splits the four in two halves, better than 96 (three and one).
    EXPECT_EQ(finestra.domande[0].domanda, kDomanda64);
    EXPECT_EQ(finestra.domande[0].avviso, "");
    EXPECT_EQ(finestra.domande[1].domanda, kDomanda64);
    EXPECT_NE(finestra.domande[1].avviso.find("\"x\" non è il numero di un punto"),
              std::string::npos);
    EXPECT_NE(finestra.domande[2].domanda.find("del codice 96 (`)?"), std::string::npos);
    EXPECT_EQ(finestra.domande[2].avviso, "");

    ASSERT_EQ(finestra.box.mostrati.size(), 3u);
    EXPECT_EQ(finestra.box.mostrati[0].testo,
              "Il codice dell'embosser è gamma.dis: corrisponde all'unica cella indicata.");
    EXPECT_EQ(finestra.box.mostrati[0].titolo, "Riepilogo:");
    EXPECT_EQ(finestra.box.mostrati[1].pulsanti, Pulsanti::OkAnnulla);
    EXPECT_NE(finestra.box.mostrati[1].testo.find("Conservare gamma.dis come codice"),
              std::string::npos);
    EXPECT_EQ(finestra.box.mostrati[2].testo,
              "Il codice dell'embosser ora è gamma.dis, nel file " +
                  (app.percorso() / "Velmarin.ini").string() + ".");
    // Only the code is new: the rest of the file is as it was.
    EXPECT_EQ(ini(), "CodiceBraille=gamma.dis\r\nDefaultPath=/documenti/\r\nRighe=25\r\n"
                     "Caratteri=40\r\n");
    EXPECT_EQ(form->CodiceBraille, "gamma.dis");

    // Found again, it is the code in use: nothing more to keep.
    finestra.box.mostrati.clear();
    finestra.risposteCella = {"123456", "0"};
    EXPECT_EQ(form->RiconosciCodice(), EsitoComando::Riuscito);
    ASSERT_EQ(testi().size(), 1u);
    EXPECT_EQ(testi()[0], "Il codice dell'embosser è gamma.dis: corrisponde a tutte le 2 celle "
                          "indicate. È già il codice dell'embosser in uso.");
}

TEST_F(Riconosci, CodesAlikeInEveryCellAreNamedTogetherAndNoneMatchingNamesTheClosest) {
    finestra.risposteCella = {"0"};
    finestra.box.risposte = {true, false};  // the result, then Annulla: not kept
    EXPECT_EQ(form->RiconosciCodice(), EsitoComando::Riuscito);
    EXPECT_EQ(finestra.domande.size(), 1u) << "no code tells alfa from its copy";
    ASSERT_EQ(testi().size(), 2u);
    EXPECT_EQ(testi()[0], "Corrispondono all'unica cella indicata 2 codici uguali in ogni cella: "
                          "alfa.dis e alfa-copia.dis. Per l'embosser sono lo stesso codice: va "
                          "bene alfa.dis.");
    EXPECT_NE(testi()[1].find("Conservare alfa.dis"), std::string::npos);
    EXPECT_EQ(ini().find("CodiceBraille"), std::string::npos);
    EXPECT_EQ(form->CodiceBraille, "");

    finestra.box.mostrati.clear();
    finestra.risposteCella = {"1"};
    EXPECT_EQ(form->RiconosciCodice(), EsitoComando::Rifiutato);
    ASSERT_EQ(testi().size(), 1u);
    EXPECT_EQ(testi()[0].rfind("Nessun codice dell'embosser corrisponde all'unica cella indicata. "
                               "I più vicini sono alfa.dis, alfa-copia.dis, beta.dis e gamma.dis, "
                               "diversi in 1 cella su 1. Controllare le celle",
                               0),
              0u)
        << testi()[0];
    EXPECT_EQ(finestra.box.mostrati[0].icona, Icona::Avviso);

    // One cell right, one wrong: gamma is the closest.
    finestra.box.mostrati.clear();
    const std::string unaSbagliata = "64=1,96=0";
    EXPECT_EQ(form->RiconosciCodice(&unaSbagliata), EsitoComando::Rifiutato);
    ASSERT_EQ(testi().size(), 1u);
    EXPECT_NE(testi()[0].find("Il più vicino è gamma.dis, diverso in 1 cella su 2."),
              std::string::npos)
        << testi()[0];
}

TEST_F(Riconosci, ACodeTheTranslationCannotUseIsNamedAndNeverKept) {
    braille.codici[0].traducibile = false;  // alfa
    braille.codici[3].traducibile = false;  // gamma
    const std::string alfa = "64=0";
    EXPECT_EQ(form->RiconosciCodice(&alfa), EsitoComando::Riuscito);
    ASSERT_EQ(testi().size(), 3u);
    EXPECT_NE(testi()[0].find("alfa.dis e alfa-copia.dis. Per l'embosser sono lo stesso codice: "
                              "va bene alfa-copia.dis."),
              std::string::npos)
        << testi()[0];
    EXPECT_NE(ini().find("CodiceBraille=alfa-copia.dis\r\n"), std::string::npos);

    finestra.box.mostrati.clear();
    const std::string gamma = "64=123456,96=0";
    EXPECT_EQ(form->RiconosciCodice(&gamma), EsitoComando::Rifiutato);
    EXPECT_EQ(testi(), std::vector<std::string>{
                           "Il codice dell'embosser è gamma.dis: corrisponde a tutte le 2 celle "
                           "indicate. Questo codice però non dà un byte a ogni cella di 6 punti: "
                           "Velmarin non può tradurre in braille per questo embosser."});
    EXPECT_EQ(form->CodiceBraille, "alfa-copia.dis");
}

TEST_F(Riconosci, GivenAnswersFindWhatTheQuestionsFindAndTheirMistakesAreRefused) {
    finestra.risposteCella = {"123456", "0"};
    finestra.box.risposte = {true, false};
    ASSERT_EQ(form->RiconosciCodice(), EsitoComando::Riuscito);
    const std::vector<std::string> chiesto = testi();
    finestra.box.mostrati.clear();
    finestra.box.risposte = {true, false};
    const std::string risposte = "96=0,64=6 5 4 3 2 1";
    ASSERT_EQ(form->RiconosciCodice(&risposte), EsitoComando::Riuscito);
    EXPECT_EQ(testi(), chiesto);
    EXPECT_EQ(finestra.domande.size(), 2u) << "given answers ask nothing";

    struct Caso {
        const char* risposte;
        const char* testo;
    } casi[] = {
        // Cells that leave two codes: which other one tells them apart.
        {"64=123456", "Corrispondono all'unica cella indicata 2 codici, uguali in ogni codice "
                      "chiesto: beta.dis e gamma.dis. Per sceglierne uno serve anche la cella del "
                      "codice 96."},
        {"64=9", "La risposta per il codice 64 non è valida: Il punto 9 non c'è: i punti di una "
                 "cella vanno da 1 a 8."},
        {"64", "Le risposte \"64\" non sono valide: manca \"=\" in \"64\": ogni risposta è il "
               "codice, =, e i punti, per esempio 36=1246."},
    };
    for (const Caso& c : casi) {
        finestra.box.mostrati.clear();
        const std::string r = c.risposte;
        EXPECT_EQ(form->RiconosciCodice(&r), EsitoComando::Rifiutato);
        EXPECT_EQ(testi(), std::vector<std::string>{c.testo});
    }
    // Every code skipped: nothing to go by.
    finestra.box.mostrati.clear();
    finestra.risposteCella = {"non so", "non so"};
    EXPECT_EQ(form->RiconosciCodice(), EsitoComando::Rifiutato);
    EXPECT_EQ(testi(), std::vector<std::string>{"Non è stata indicata nessuna cella: il codice "
                                                "dell'embosser non si può riconoscere."});
    EXPECT_EQ(ini().find("CodiceBraille"), std::string::npos);
}

TEST_F(Riconosci, AnnullaEndsTheQuestionsAndAWindowWithoutBrailleRefusesAsTraduciDoes) {
    EXPECT_EQ(form->RiconosciCodice(), EsitoComando::Rifiutato);
    EXPECT_EQ(finestra.domande.size(), 1u);
    EXPECT_EQ(testi(), std::vector<std::string>{
                           "Riconoscimento annullato: il codice dell'embosser non è cambiato."});

    finestra.box.mostrati.clear();
    form->braille = nullptr;
    EXPECT_EQ(form->RiconosciCodice(), EsitoComando::Rifiutato);
    EXPECT_EQ(form->TraduciInFile("a.txt", "a.brf", false), EsitoComando::Rifiutato);
    ASSERT_EQ(testi().size(), 2u);
    EXPECT_EQ(testi()[0], testi()[1]);
    EXPECT_EQ(testi()[0], "La traduzione in braille non è disponibile in questa versione di "
                          "Velmarin.");
}

}  // namespace
