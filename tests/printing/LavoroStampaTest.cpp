// The raw print job over a recording spooler: which printer is opened and current, what reaches
// the spooler, and how every failure is told and withdrawn.
#include <gtest/gtest.h>

#include <algorithm>

#include "Doppi.h"
#include "LavoroStampa.h"

using namespace velmarin;
using velmarin::test::MessaggiRegistrati;
using velmarin::test::SpoolerRegistratore;

namespace {

struct Fixture : ::testing::Test {
    SpoolerRegistratore spooler;
    MessaggiRegistrati box;
    LavoroStampa lavoro{spooler, box};

    void SetUp() override {
        spooler.elenco = {"Alfa", "Embosser", "Zeta"};
        spooler.predefinitaDiSistema = "Alfa";
        lavoro.avvio();
    }
};

using Apertura = Fixture;

TEST_F(Apertura, NameMustMatchExactlyElseTheCurrentPrinterIsUsedUnnamed) {
    struct Caso {
        std::string box, stampanteAperta, nomeScelto;
    } casi[] = {
        {"Embosser", "Embosser", "Embosser"},
        {"embosser", "Alfa", ""},
        {" Embosser", "Alfa", ""},
        {"Embosser ", "Alfa", ""},
        {"", "Alfa", ""},
    };
    for (const auto& c : casi) {
        spooler.lavori.clear();
        std::string scelto = "stale";
        ASSERT_TRUE(lavoro.ApriLavoroStampa(c.box, scelto)) << c.box;
        EXPECT_EQ(scelto, c.nomeScelto) << c.box;
        EXPECT_EQ(lavoro.stampanteCorrente(), c.stampanteAperta) << c.box;
        ASSERT_EQ(spooler.lavori.size(), 1u);
        EXPECT_EQ(spooler.lavori[0].stampante, c.stampanteAperta) << c.box;
        EXPECT_EQ(spooler.lavori[0].nomeDocumento, "Tabella Braille su " + c.nomeScelto);
        ASSERT_TRUE(lavoro.ChiudiLavoroStampa());
        EXPECT_EQ(lavoro.stampanteCorrente(), "Alfa") << "start-up printer current again";
    }
    EXPECT_TRUE(box.mostrati.empty());
}

TEST_F(Apertura, FailedOpenShowsOneBoxTouchesNothingElseAndLeavesTheMatchCurrent) {
    spooler.elenco = {"Alfa", "Fantasma"};
    // The double refuses names it does not list: make the matched one vanish between list and open.
    struct Sparisce : SpoolerRegistratore {
        Handle apri(const std::string& nome) override {
            chiamate.push_back("apri:" + nome);
            return 0;
        }
    } sparisce;
    sparisce.elenco = spooler.elenco;
    sparisce.predefinitaDiSistema = "Alfa";
    LavoroStampa l{sparisce, box};
    l.avvio();
    std::string scelto;
    EXPECT_FALSE(l.ApriLavoroStampa("Fantasma", scelto));
    ASSERT_EQ(box.mostrati.size(), 1u);
    EXPECT_EQ(box.mostrati[0].testo, "The Printer Name you typed wasn't recognized.");
    EXPECT_EQ(box.mostrati[0].titolo, "Velmarin");
    EXPECT_EQ(box.mostrati[0].icona, Icona::Nessuna);
    EXPECT_EQ(box.mostrati[0].pulsanti, Pulsanti::Ok);
    EXPECT_EQ(sparisce.chiamate, std::vector<std::string>{"apri:Fantasma"});
    EXPECT_EQ(l.stampanteCorrente(), "Fantasma");
}

// A spooler that keeps every question about its printers in `chiamate`, and can be made unable
// to answer them.
struct SpoolerInterrogato : SpoolerRegistratore {
    EsitoSpooler esitoDomande = EsitoSpooler::riuscito();
    std::vector<std::string> stampanti() override {
        chiamate.push_back("stampanti");
        return elenco;
    }
    std::string predefinita() override {
        chiamate.push_back("predefinita");
        return predefinitaDiSistema;
    }
    ElencoStampanti elencoConPredefinita() override {
        chiamate.push_back("elencoConPredefinita");
        return {elenco, predefinitaDiSistema};
    }
    Ricerca cerca(const std::string& nome) override {
        chiamate.push_back("cerca:" + nome);
        if (!esitoDomande.ok()) return {false, esitoDomande};
        return {std::find(elenco.begin(), elenco.end(), nome) != elenco.end(), {}};
    }
    Ricerca almenoUna() override {
        chiamate.push_back("almenoUna");
        if (!esitoDomande.ok()) return {false, esitoDomande};
        return {!elenco.empty(), {}};
    }
};

// Start-up asks once for the list and the default; a job asks only about the printers it
// names, never for the whole list.
TEST(Domande, StartUpAsksOnceAndAJobAsksForItsPrinterOnly) {
    SpoolerInterrogato spooler;
    spooler.elenco = {"Alfa", "Embosser", "Zeta"};
    spooler.predefinitaDiSistema = "Alfa";
    MessaggiRegistrati box;
    LavoroStampa lavoro{spooler, box};
    EXPECT_EQ(lavoro.avvio(), (std::vector<std::string>{"Alfa", "Embosser", "Zeta"}));
    EXPECT_EQ(lavoro.StampantePredefinita(), "Alfa");
    EXPECT_EQ(spooler.chiamate, std::vector<std::string>{"elencoConPredefinita"});

    struct Caso {
        std::string box;
        std::vector<std::string> domande;
    } casi[] = {
        // Another printer: its name, then whether the start-up one is still there.
        {"Zeta", {"cerca:Zeta", "apri:Zeta", "cerca:Alfa"}},
        // The start-up printer: nothing to restore, nothing to ask at the end.
        {"Alfa", {"cerca:Alfa", "apri:Alfa"}},
        // An empty box matches nothing: the current printer is opened unasked.
        {"", {"apri:Alfa"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.box);
        spooler.chiamate.clear();
        std::string scelto;
        ASSERT_TRUE(lavoro.ApriLavoroStampa(c.box, scelto));
        lavoro.ScriviStampante("x");
        ASSERT_TRUE(lavoro.ChiudiLavoroStampa());
        std::vector<std::string> domande;
        for (const auto& ch : spooler.chiamate)
            if (ch != "inizia" && ch != "scrivi" && ch != "termina" && ch != "chiudi")
                domande.push_back(ch);
        EXPECT_EQ(domande, c.domande);
        EXPECT_EQ(lavoro.stampanteCorrente(), "Alfa");
    }
    EXPECT_TRUE(box.mostrati.empty());
}

// What stands in the way is told, in one warning box, and no printer is opened: no printer at
// all, or a spooler that cannot be asked (the name cannot be judged).
TEST(Domande, AnOpenThatCannotSucceedSaysWhy) {
    struct Caso {
        const char* nome;
        std::vector<std::string> stampanti;
        EsitoSpooler domande;
        std::string box;
        std::string testo;
    } casi[] = {
        {"no printer installed", {}, {}, "Embosser",
         "Non è installata nessuna stampante: non è stato stampato nulla.\r\n"
         "Installare la stampante e riprovare."},
        {"no printer, empty box", {}, {}, "",
         "Non è installata nessuna stampante: non è stato stampato nulla.\r\n"
         "Installare la stampante e riprovare."},
        {"server not answering", {"Embosser"}, EsitoSpooler::errore("il server di stampa non risponde"),
         "Embosser", "Impossibile stampare: il server di stampa non risponde.\r\nNon è stato stampato nulla."},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        SpoolerInterrogato spooler;
        spooler.elenco = c.stampanti;
        MessaggiRegistrati box;
        LavoroStampa lavoro{spooler, box};
        lavoro.avvio();
        spooler.esitoDomande = c.domande;
        std::string scelto;
        EXPECT_FALSE(lavoro.ApriLavoroStampa(c.box, scelto));
        ASSERT_EQ(box.mostrati.size(), 1u);
        EXPECT_EQ(box.mostrati[0].testo, c.testo);
        EXPECT_EQ(box.mostrati[0].titolo, "Avviso");
        EXPECT_EQ(box.mostrati[0].icona, Icona::Avviso);
        for (const auto& ch : spooler.chiamate) EXPECT_NE(ch.rfind("apri:", 0), 0u) << ch;
        EXPECT_TRUE(spooler.lavori.empty());
    }
}

TEST_F(Apertura, StartUpPrinterRemovedLeavesTheJobsPrinterCurrent) {
    std::string scelto;
    ASSERT_TRUE(lavoro.ApriLavoroStampa("Zeta", scelto));
    spooler.elenco = {"Embosser", "Zeta"};
    ASSERT_TRUE(lavoro.ChiudiLavoroStampa());
    EXPECT_EQ(lavoro.stampanteCorrente(), "Zeta");
    // The next job with an unmatched box goes to that printer.
    ASSERT_TRUE(lavoro.ApriLavoroStampa("nessuna", scelto));
    EXPECT_EQ(spooler.lavori.back().stampante, "Zeta");
    lavoro.ChiudiLavoroStampa();
}

using Lavoro = Fixture;

TEST_F(Lavoro, WritesReachTheSpoolerOneCallEachAndUnchanged) {
    std::string scelto;
    ASSERT_TRUE(lavoro.ApriLavoroStampa("Embosser", scelto));
    const std::string binario("\x00\x0c\x1b\r\n\xff", 6);
    lavoro.ScriviStampante(binario);
    lavoro.ScriviStampante("");
    lavoro.ScriviStampante("abc");
    ASSERT_TRUE(lavoro.ChiudiLavoroStampa());
    EXPECT_EQ(spooler.chiamate, (std::vector<std::string>{"apri:Embosser", "inizia", "scrivi",
                                                           "scrivi", "scrivi", "termina", "chiudi"}));
    ASSERT_EQ(spooler.lavori[0].scritture.size(), 3u);
    EXPECT_EQ(spooler.lavori[0].scritture[0], binario);
    EXPECT_TRUE(spooler.lavori[0].terminato);
}

TEST_F(Lavoro, AJobWithoutWritesStillStartsAndEnds) {
    std::string scelto;
    ASSERT_TRUE(lavoro.ApriLavoroStampa("Embosser", scelto));
    EXPECT_TRUE(lavoro.ChiudiLavoroStampa());
    EXPECT_EQ(spooler.chiamate,
              (std::vector<std::string>{"apri:Embosser", "inizia", "termina", "chiudi"}));
}

TEST_F(Lavoro, FailedWriteSkipsTheRestCancelsAndTellsPrinterAndReason) {
    spooler.scritturaCheFallisce = 2;
    std::string scelto;
    ASSERT_TRUE(lavoro.ApriLavoroStampa("Embosser", scelto));
    for (int i = 0; i < 5; ++i) lavoro.ScriviStampante("riga\r\n");
    EXPECT_FALSE(lavoro.ChiudiLavoroStampa());
    EXPECT_EQ(spooler.chiamate, (std::vector<std::string>{"apri:Embosser", "inizia", "scrivi",
                                                           "scrivi", "annulla", "chiudi"}));
    ASSERT_EQ(box.mostrati.size(), 1u);
    EXPECT_EQ(box.mostrati[0].titolo, "Avviso");
    EXPECT_EQ(box.mostrati[0].icona, Icona::Avviso);
    EXPECT_NE(box.mostrati[0].testo.find("Embosser"), std::string::npos);
    EXPECT_NE(box.mostrati[0].testo.find("scrittura rifiutata"), std::string::npos);
    EXPECT_EQ(lavoro.stampanteCorrente(), "Alfa");
}

TEST_F(Lavoro, RefusedStartIsToldAtOnceAndNothingIsWritten) {
    spooler.esitoInizio = EsitoSpooler::errore("la coda non accetta lavori");
    std::string scelto;
    EXPECT_FALSE(lavoro.ApriLavoroStampa("Embosser", scelto));
    EXPECT_EQ(spooler.chiamate,
              (std::vector<std::string>{"apri:Embosser", "inizia", "chiudi"}));
    ASSERT_EQ(box.mostrati.size(), 1u);
    EXPECT_NE(box.mostrati[0].testo.find("la coda non accetta lavori"), std::string::npos);
    EXPECT_EQ(lavoro.stampanteCorrente(), "Alfa");
}

TEST_F(Lavoro, RefusedOrPausedEndIsWithdrawnAndNeverCountsAsSent) {
    for (auto esito : {EsitoSpooler::errore("connessione persa"),
                       EsitoSpooler{EsitoSpooler::Stato::CodaInPausa, ""}}) {
        spooler.chiamate.clear();
        box.mostrati.clear();
        spooler.esitoFine = esito;
        std::string scelto;
        ASSERT_TRUE(lavoro.ApriLavoroStampa("Embosser", scelto));
        lavoro.ScriviStampante("x");
        EXPECT_FALSE(lavoro.ChiudiLavoroStampa());
        EXPECT_EQ(spooler.chiamate.back(), "chiudi");
        EXPECT_EQ(spooler.chiamate[spooler.chiamate.size() - 2], "annulla");
        ASSERT_EQ(box.mostrati.size(), 1u);
        EXPECT_NE(box.mostrati[0].testo.find("Embosser"), std::string::npos);
        if (esito.stato == EsitoSpooler::Stato::CodaInPausa) {
            EXPECT_NE(box.mostrati[0].testo.find("in pausa"), std::string::npos);
        }
    }
}

// A queue that holds its jobs until someone releases them keeps this one whole: not withdrawn,
// not a failure, and the user hears that it waits.
TEST_F(Lavoro, AJobHeldForReleaseIsKeptAndTheUserToldItWaits) {
    spooler.esitoFine = {EsitoSpooler::Stato::InAttesaDiRilascio, "la coda trattiene i lavori"};
    std::string scelto;
    ASSERT_TRUE(lavoro.ApriLavoroStampa("Zeta", scelto));
    lavoro.ScriviStampante("x");
    EXPECT_TRUE(lavoro.ChiudiLavoroStampa());
    EXPECT_EQ(spooler.chiamate, (std::vector<std::string>{"apri:Zeta", "inizia", "scrivi",
                                                           "termina", "chiudi"}));
    EXPECT_FALSE(spooler.lavori[0].annullato);
    ASSERT_EQ(box.mostrati.size(), 1u);
    EXPECT_EQ(box.mostrati[0].titolo, "Avviso");
    EXPECT_NE(box.mostrati[0].testo.find("Zeta"), std::string::npos);
    EXPECT_NE(box.mostrati[0].testo.find("rilasc"), std::string::npos);
    EXPECT_EQ(lavoro.stampanteCorrente(), "Alfa");
}

TEST_F(Lavoro, CancelByTheCallerWithdrawsSilently) {
    std::string scelto;
    ASSERT_TRUE(lavoro.ApriLavoroStampa("Zeta", scelto));
    lavoro.ScriviStampante("x");
    lavoro.AnnullaLavoroStampa();
    EXPECT_TRUE(spooler.lavori[0].annullato);
    EXPECT_TRUE(box.mostrati.empty());
    EXPECT_EQ(lavoro.stampanteCorrente(), "Alfa");
}

}  // namespace
