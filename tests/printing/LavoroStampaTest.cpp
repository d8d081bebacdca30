// The raw print job over a recording spooler: which printer is opened and current, what reaches
// the spooler, and how every failure is told and withdrawn.
#include <gtest/gtest.h>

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

TEST_F(Apertura, NoPrinterInstalledFailsWithTheOpenMessage) {
    spooler.elenco.clear();
    spooler.predefinitaDiSistema.clear();
    lavoro.avvio();
    std::string scelto;
    EXPECT_FALSE(lavoro.ApriLavoroStampa("Embosser", scelto));
    ASSERT_EQ(box.mostrati.size(), 1u);
    EXPECT_EQ(box.mostrati[0].testo, "The Printer Name you typed wasn't recognized.");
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
