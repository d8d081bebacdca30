// The raw print job over a recording spooler: which printer is opened and current, what reaches
// the spooler, and how every failure is told and withdrawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "Doppi.h"
#include "LavoroStampa.h"

using namespace velmarin;
using velmarin::test::MessaggiRegistrati;
using velmarin::test::SpoolerRegistratore;

namespace {

// Drives LavoroStampa against recording doubles and checks the order of spooler calls, the exact
// messages and which printer is current afterwards. A test opens a job with ApriLavoroStampa,
// writes, then closes or cancels it; the spooler double logs calls in `chiamate` and jobs in
// `lavori`, the message double keeps its boxes in `mostrati`. The printer list and default must be
// set before avvio, which reads them, and this makes "Alfa" the start-up printer that a finished
// job returns to. The later tests go on to SeguiLavori, where `statoDi` plays the fate of each job
// and `sguardi` records the ids asked about.
struct Fixture : ::testing::Test {
    SpoolerRegistratore spooler;
    MessaggiRegistrati box;
    // Members are initialized in declaration order, so this one must stay below the two doubles it
    // is built from.
    LavoroStampa lavoro{spooler, box};

    void SetUp() override {
        spooler.elenco = {"Alfa", "Embosser", "Zeta"};
        spooler.predefinitaDiSistema = "Alfa";
        lavoro.avvio();
    }
};

using Apertura = Fixture;

// Case and blanks count in the comparison. "embosser" matches nothing, so the job opens on Alfa,
// the chosen name comes back empty and the document title stops after "su ".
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
        // Each case expects exactly one job and reads it at index 0, so the jobs of the case
        // before must go.
        spooler.lavori.clear();
        // Starting from a non-empty value shows that the out parameter is overwritten even when no
        // printer matches, instead of keeping the previous choice.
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

// Here the name is found but the open itself fails. The box differs from the "Avviso" warnings of
// the other failures: it is titled "Velmarin" and has no icon. The matched printer stays current,
// whereas a job that was opened gives the start-up printer back.
TEST_F(Apertura, FailedOpenShowsOneBoxTouchesNothingElseAndLeavesTheMatchCurrent) {
    spooler.elenco = {"Alfa", "Fantasma"};
    // The double refuses names it does not list: make the matched one vanish between list and open.
    struct Sparisce : SpoolerRegistratore {
        // Handle 0 means that nothing was opened. The attempt is still logged, so the test can
        // require it to be the only call: no document started and no handle closed.
        Handle apri(const std::string& nome) override {
            chiamate.push_back("apri:" + nome);
            return 0;
        }
    } sparisce;
    sparisce.elenco = spooler.elenco;
    sparisce.predefinitaDiSistema = "Alfa";
    // A second print job object over the failing spooler. It shares the fixture's message double,
    // so its box is the only one expected there.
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
    // The answer to cerca and almenoUna when it is not ok. The overrides that list the printers
    // ignore it, so start-up works even while single questions fail.
    EsitoSpooler esitoDomande = EsitoSpooler::riuscito();
    std::vector<std::string> stampanti() override {
        chiamate.push_back("stampanti");
        return elenco;
    }
    std::string predefinita() override {
        chiamate.push_back("predefinita");
        return predefinitaDiSistema;
    }
    // List and default come from one call and leave one log entry, which lets the test below tell
    // a single start-up question from two separate ones.
    ElencoStampanti elencoConPredefinita() override {
        chiamate.push_back("elencoConPredefinita");
        return {elenco, predefinitaDiSistema};
    }
    // A failed question returns false together with the error, so the caller can tell a printer
    // that is not there from a spooler that could not answer.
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
    // Uses its own doubles rather than the fixture, because the log has to include the questions
    // asked by avvio.
    SpoolerInterrogato spooler;
    spooler.elenco = {"Alfa", "Embosser", "Zeta"};
    spooler.predefinitaDiSistema = "Alfa";
    MessaggiRegistrati box;
    LavoroStampa lavoro{spooler, box};
    EXPECT_EQ(lavoro.avvio(), (std::vector<std::string>{"Alfa", "Embosser", "Zeta"}));
    EXPECT_EQ(lavoro.StampantePredefinita(), "Alfa");
    EXPECT_EQ(spooler.chiamate, std::vector<std::string>{"elencoConPredefinita"});

    // `domande` is the exact order of questions and opens expected for one whole job, from the
    // open to the close.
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
        // Drops the four document calls and keeps the rest in order. For "Zeta" three entries
        // remain, the last one asking whether Alfa still exists before it is made current again.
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
    // `stampanti` is what the spooler lists and `domande` what it answers when asked about a
    // printer. With an empty list the message is the same whether the box holds a name or not,
    // since there is no current printer to fall back on.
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
        // The spooler's next step ends the message.
        {"server down", {"Embosser"},
         {EsitoSpooler::Stato::Errore, "il server di stampa non è raggiungibile", "Avviarlo."}, "Embosser",
         "Impossibile stampare: il server di stampa non è raggiungibile.\r\nNon è stato stampato "
         "nulla.\r\nAvviarlo."},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        SpoolerInterrogato spooler;
        spooler.elenco = c.stampanti;
        MessaggiRegistrati box;
        LavoroStampa lavoro{spooler, box};
        lavoro.avvio();
        // Set after avvio, so the failure can only concern the questions that the job itself asks.
        spooler.esitoDomande = c.domande;
        std::string scelto;
        EXPECT_FALSE(lavoro.ApriLavoroStampa(c.box, scelto));
        ASSERT_EQ(box.mostrati.size(), 1u);
        EXPECT_EQ(box.mostrati[0].testo, c.testo);
        EXPECT_EQ(box.mostrati[0].titolo, "Avviso");
        EXPECT_EQ(box.mostrati[0].icona, Icona::Avviso);
        // rfind with position 0 can match only at the start of the string, so it returns 0 exactly
        // for entries that begin with "apri:".
        for (const auto& ch : spooler.chiamate) EXPECT_NE(ch.rfind("apri:", 0), 0u) << ch;
        EXPECT_TRUE(spooler.lavori.empty());
    }
}

// Closing a job makes the start-up printer current again only if the spooler still has it.
// Otherwise the printer just used stays current, and it also becomes the fallback for a name that
// matches nothing.
TEST_F(Apertura, StartUpPrinterRemovedLeavesTheJobsPrinterCurrent) {
    std::string scelto;
    ASSERT_TRUE(lavoro.ApriLavoroStampa("Zeta", scelto));
    // Alfa disappears while the job is open, after the lookup of Zeta and before the close looks
    // for Alfa.
    spooler.elenco = {"Embosser", "Zeta"};
    ASSERT_TRUE(lavoro.ChiudiLavoroStampa());
    EXPECT_EQ(lavoro.stampanteCorrente(), "Zeta");
    // The next job with an unmatched box goes to that printer.
    ASSERT_TRUE(lavoro.ApriLavoroStampa("nessuna", scelto));
    EXPECT_EQ(spooler.lavori.back().stampante, "Zeta");
    lavoro.ChiudiLavoroStampa();
}

using Lavoro = Fixture;

// Nothing is merged, split or dropped between ScriviStampante and the spooler: three writes give
// three scrivi calls, the empty one included.
TEST_F(Lavoro, WritesReachTheSpoolerOneCallEachAndUnchanged) {
    std::string scelto;
    ASSERT_TRUE(lavoro.ApriLavoroStampa("Embosser", scelto));
    // The length is needed because the literal starts with a NUL byte; without it the string would
    // be empty and the binary check would prove nothing.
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

// An empty job is a success and still goes through inizia and termina, so the spooler sees a
// complete document with no data.
TEST_F(Lavoro, AJobWithoutWritesStillStartsAndEnds) {
    std::string scelto;
    ASSERT_TRUE(lavoro.ApriLavoroStampa("Embosser", scelto));
    EXPECT_TRUE(lavoro.ChiudiLavoroStampa());
    EXPECT_EQ(spooler.chiamate,
              (std::vector<std::string>{"apri:Embosser", "inizia", "termina", "chiudi"}));
}

TEST_F(Lavoro, FailedWriteSkipsTheRestCancelsAndTellsPrinterAndReason) {
    // The second of the five writes fails. The log then holds two scrivi entries, since the last
    // three are swallowed before the spooler, and annulla takes the place of termina. The caller
    // learns of it from the false result of the close.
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
    // The handle is already open when the start is refused, so chiudi must still follow. There is
    // no annulla, as no document was started, and the start-up printer becomes current again
    // although the open returned false.
    spooler.esitoInizio = EsitoSpooler::errore("la coda non accetta lavori");
    std::string scelto;
    EXPECT_FALSE(lavoro.ApriLavoroStampa("Embosser", scelto));
    EXPECT_EQ(spooler.chiamate,
              (std::vector<std::string>{"apri:Embosser", "inizia", "chiudi"}));
    ASSERT_EQ(box.mostrati.size(), 1u);
    EXPECT_NE(box.mostrati[0].testo.find("la coda non accetta lavori"), std::string::npos);
    EXPECT_EQ(lavoro.stampanteCorrente(), "Alfa");
}

// A queue that would keep the job and print it unattended later is no better than a refusal:
// the job is withdrawn, and the box says why, and for a stopped queue how to start it again.
TEST_F(Lavoro, RefusedOrStoppedEndIsWithdrawnAndNeverCountsAsSent) {
    // `esito` is what the spooler answers when the document is ended. A plain error puts its
    // reason into the text, a paused queue has a fixed sentence that needs none, and a stopped
    // printer shows its reason in brackets.
    struct Caso {
        EsitoSpooler esito;
        std::string testo;
    } casi[] = {
        {EsitoSpooler::errore("connessione persa"),
         "La stampante Embosser non ha accettato il lavoro di stampa: connessione persa.\r\n"
         "Il lavoro è stato annullato."},
        {{EsitoSpooler::Stato::CodaInPausa, ""},
         "La coda della stampante Embosser è in pausa: il lavoro è stato annullato e non è stato "
         "stampato nulla.\r\nRiattivare la coda e riprovare (per farla ripartire: le impostazioni "
         "della stampante)."},
        {{EsitoSpooler::Stato::StampanteFerma, "la stampante non risponde"},
         "La stampante Embosser si è fermata per un errore (la stampante non risponde): il lavoro "
         "è stato annullato e non è stato stampato nulla.\r\nRiattivare la coda e riprovare (per "
         "farla ripartire: le impostazioni della stampante)."},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.testo);
        // The checks below count from the end of the log and expect a single box, so both records
        // start empty for each case.
        spooler.chiamate.clear();
        box.mostrati.clear();
        spooler.esitoFine = c.esito;
        std::string scelto;
        ASSERT_TRUE(lavoro.ApriLavoroStampa("Embosser", scelto));
        lavoro.ScriviStampante("x");
        EXPECT_FALSE(lavoro.ChiudiLavoroStampa());
        EXPECT_EQ(spooler.chiamate.back(), "chiudi");
        // The withdrawal has to come while the handle is still open, hence annulla directly before
        // chiudi.
        EXPECT_EQ(spooler.chiamate[spooler.chiamate.size() - 2], "annulla");
        ASSERT_EQ(box.mostrati.size(), 1u);
        EXPECT_EQ(box.mostrati[0].testo, c.testo);
        EXPECT_TRUE(lavoro.SeguiLavori().inCoda.empty()) << "a withdrawn job is not followed";
    }
}

// A queue that holds its jobs until someone releases them keeps this one whole: not withdrawn,
// not a failure, and nothing said yet; following the jobs says that it waits there, without
// asking the queue again.
TEST_F(Lavoro, AJobHeldForReleaseIsKeptAndFollowedAsWaiting) {
    // Unlike a paused queue, this end state counts as accepted: the close returns true and no
    // annulla is sent. The reason given here is kept and later ends the line that SeguiLavori
    // returns.
    spooler.esitoFine = {EsitoSpooler::Stato::InAttesaDiRilascio, "la coda trattiene i lavori"};
    std::string scelto;
    ASSERT_TRUE(lavoro.ApriLavoroStampa("Zeta", scelto));
    lavoro.ScriviStampante("x");
    EXPECT_TRUE(lavoro.ChiudiLavoroStampa());
    EXPECT_EQ(spooler.chiamate, (std::vector<std::string>{"apri:Zeta", "inizia", "scrivi",
                                                           "termina", "chiudi"}));
    EXPECT_FALSE(spooler.lavori[0].annullato);
    EXPECT_TRUE(box.mostrati.empty());
    EXPECT_EQ(lavoro.stampanteCorrente(), "Alfa");
    const EsitoConsegna esito = lavoro.SeguiLavori();
    EXPECT_EQ(esito.esito, EsitoConsegna::Esito::InCoda);
    EXPECT_EQ(esito.inCoda, "Il lavoro è in attesa nella coda della stampante Zeta, che non l'ha "
                            "ancora ricevuto: la coda trattiene i lavori.");
    EXPECT_TRUE(spooler.sguardi.empty());
    EXPECT_TRUE(box.mostrati.empty());
}

// A cancel asked for by the caller is not a failure, so no box appears, but the start-up printer
// becomes current again just as after a close.
TEST_F(Lavoro, CancelByTheCallerWithdrawsSilently) {
    std::string scelto;
    ASSERT_TRUE(lavoro.ApriLavoroStampa("Zeta", scelto));
    lavoro.ScriviStampante("x");
    lavoro.AnnullaLavoroStampa();
    EXPECT_TRUE(spooler.lavori[0].annullato);
    EXPECT_TRUE(box.mostrati.empty());
    EXPECT_EQ(lavoro.stampanteCorrente(), "Alfa");
}

// Jobs handed over and then followed: the spooler gives each an id, and says at each look what
// became of it.
struct Seguito : Fixture {
    using Fase = StatoConsegna::Fase;
    // The base set-up comes first because it fills the printer list and runs avvio. The short wait
    // keeps the cases whose jobs stay queued from lasting long, as SeguiLavori follows those until
    // the time is up.
    void SetUp() override {
        Fixture::SetUp();
        spooler.conId = true;
        lavoro.attesaConsegna = std::chrono::milliseconds(60);
    }
    // n jobs handed over to Embosser.
    void consegna(int n) {
        // Each pass is a complete job, so the next SeguiLavori has n more to follow. A failed
        // ASSERT leaves only this helper, and the calling test goes on.
        for (int i = 0; i < n; ++i) {
            std::string scelto;
            ASSERT_TRUE(lavoro.ApriLavoroStampa("Embosser", scelto));
            lavoro.ScriviStampante("x");
            ASSERT_TRUE(lavoro.ChiudiLavoroStampa());
        }
    }
    // Counts over the whole log, so it covers a test only if `chiamate` was not cleared along the
    // way.
    void maiAnnullati() {
        EXPECT_EQ(std::count(spooler.chiamate.begin(), spooler.chiamate.end(), "annulla"), 0)
            << "a job that was followed must never be withdrawn";
    }
};

TEST_F(Seguito, JobsThatReachTheirDeviceGiveNoBoxNoLineAndAreLookedAtUntilTheyDo) {
    consegna(3);
    // `volta` is the number of the look at that job, counted from 1. Job 2 is still queued at
    // looks 1 and 2 and has arrived at look 3, while jobs 1 and 3 have arrived at the first. A
    // default StatoConsegna stands for arrived.
    spooler.statoDi = [](std::uint32_t id, int volta) {
        return id == 2 && volta < 3 ? StatoConsegna{Fase::InCoda, "in arrivo"} : StatoConsegna{};
    };
    // Job 2 needs three looks, so the limit must be long enough that time does not end the wait
    // first.
    lavoro.attesaConsegna = std::chrono::seconds(5);
    const EsitoConsegna esito = lavoro.SeguiLavori();
    EXPECT_EQ(esito.esito, EsitoConsegna::Esito::Arrivati);
    EXPECT_EQ(esito.inCoda, "");
    EXPECT_TRUE(box.mostrati.empty());
    // The first round asks about 1, 2 and 3. Those that arrived are not asked about again, so the
    // next two rounds ask about 2 alone.
    EXPECT_EQ(spooler.sguardi, (std::vector<std::uint32_t>{1, 2, 3, 2, 2}));
    // Followed once: the next command starts with none.
    spooler.sguardi.clear();
    // The jobs were dropped by the call before. With none to follow the result is Arrivati, and
    // the spooler is not asked.
    EXPECT_EQ(lavoro.SeguiLavori().esito, EsitoConsegna::Esito::Arrivati);
    EXPECT_TRUE(spooler.sguardi.empty());
    maiAnnullati();
}

TEST_F(Seguito, WhatBecameOfTheJobsIsToldInOneBoxOrOneLineNamingPrinterCountAndReason) {
    const StatoConsegna rifiutato{Fase::NonConsegnato, "la stampante ha rifiutato il documento",
                                  "Rimedio: una coda grezza."};
    const StatoConsegna fermo{Fase::Fermo, "la coda della stampante è in pausa"};
    const StatoConsegna attende{Fase::InCoda, "la stampante non risponde"};
    const StatoConsegna trattenuto{Fase::Trattenuto, "la coda li trattiene"};
    const StatoConsegna ignoto{Fase::Ignoto, "il server di stampa non risponde"};
    using Esito = EsitoConsegna::Esito;
    // Each row fills either `avviso` or `riga`. Once a job is refused or stopped, the box tells
    // everything, waiting jobs included, and the line stays empty; when jobs are merely waiting or
    // unknown there is only the line. Jobs with the same fate share one sentence with a count,
    // such as "2 lavori su 3", and a job on its own gets no count.
    struct Caso {
        const char* nome;
        std::vector<StatoConsegna> stati;  // one per job, the same at every look
        Esito esito;
        std::string avviso;                // "" when no box
        std::string riga;
    } casi[] = {
        {"refused", {rifiutato}, Esito::NonArrivati,
         "Il lavoro di stampa non è arrivato alla stampante Embosser: la stampante ha rifiutato il "
         "documento.\r\nRimedio: una coda grezza.", ""},
        {"two of three refused", {rifiutato, {}, rifiutato}, Esito::NonArrivati,
         "2 lavori di stampa su 3 non sono arrivati alla stampante Embosser: la stampante ha "
         "rifiutato il documento.\r\nRimedio: una coda grezza.", ""},
        {"stopped", {fermo}, Esito::NonArrivati,
         "Il lavoro di stampa è fermo nella coda della stampante Embosser: la coda della "
         "stampante è in pausa.\r\nResta nella coda e sarà stampato quando la coda ripartirà (per "
         "farla ripartire: le impostazioni della stampante).", ""},
        {"refused and stopped, and waiting", {rifiutato, fermo, attende}, Esito::NonArrivati,
         "Un lavoro di stampa su 3 non è arrivato alla stampante Embosser: la stampante ha "
         "rifiutato il documento.\r\nRimedio: una coda grezza.\r\nUn lavoro di stampa su 3 è "
         "fermo nella coda della stampante Embosser: la coda della stampante è in pausa.\r\nResta "
         "nella coda e sarà stampato quando la coda ripartirà (per farla ripartire: le "
         "impostazioni della stampante).\r\nUn lavoro su 3 è in attesa nella coda della "
         "stampante Embosser, che non l'ha ancora ricevuto: la stampante non risponde.", ""},
        {"waiting", {attende}, Esito::InCoda, "",
         "Il lavoro è in attesa nella coda della stampante Embosser, che non l'ha ancora "
         "ricevuto: la stampante non risponde."},
        {"held", {trattenuto, trattenuto}, Esito::InCoda, "",
         "2 lavori su 2 sono in attesa nella coda della stampante Embosser, che non li ha ancora "
         "ricevuti: la coda li trattiene."},
        {"two of three waiting, one unknown", {attende, attende, ignoto}, Esito::InCoda, "",
         "2 lavori su 3 sono in attesa nella coda della stampante Embosser, che non li ha ancora "
         "ricevuti: la stampante non risponde.\r\nUn lavoro su 3 è stato consegnato alla coda "
         "della stampante Embosser, ma non si è potuto sapere se sia già arrivato alla stampante: "
         "il server di stampa non risponde."},
        {"waiting with no reason given", {StatoConsegna{Fase::InCoda, ""}}, Esito::InCoda, "",
         "Il lavoro è in attesa nella coda della stampante Embosser, che non l'ha ancora "
         "ricevuto: il server di stampa non dice perché."},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        box.mostrati.clear();
        // `statoDi` uses id - 1 as an index, so the ids must start from 1 again in each case. If
        // they ran on from the first case, the three jobs of the second would be 2, 3 and 4, and
        // the last would read past the end of `stati`.
        spooler.lavori.clear();
        consegna(static_cast<int>(c.stati.size()));
        // Ignores the look number, so a job that waits keeps waiting until the time limit. The
        // lambda refers to the current case and must be used within this pass.
        spooler.statoDi = [&](std::uint32_t id, int) { return c.stati[id - 1]; };
        const EsitoConsegna esito = lavoro.SeguiLavori();
        EXPECT_EQ(esito.esito, c.esito);
        EXPECT_EQ(esito.inCoda, c.riga);
        if (c.avviso.empty()) {
            EXPECT_TRUE(box.mostrati.empty());
        } else {
            ASSERT_EQ(box.mostrati.size(), 1u);
            EXPECT_EQ(box.mostrati[0].testo, c.avviso);
            EXPECT_EQ(box.mostrati[0].titolo, "Avviso");
            EXPECT_EQ(box.mostrati[0].icona, Icona::Avviso);
        }
    }
    // The call log was not cleared between the cases, so this one check covers all of them,
    // refused and stopped jobs included.
    maiAnnullati();
}

// A device that said why it does not take the job (busy) and then only that it is idle: the
// reason it gave is the one told, not what the state alone implies.
TEST_F(Seguito, AReasonNamedAtAnEarlierLookOutlivesOneTheStateOnlyImplies) {
    consegna(1);
    // Looks 1 and 2 give a reason named by the device. From look 3 on the reason is marked as
    // merely supposed, and it must not replace the earlier one.
    spooler.statoDi = [](std::uint32_t, int volta) {
        StatoConsegna s{Fase::InCoda, volta < 3 ? "la stampante è occupata" : "supposto"};
        s.supposto = volta >= 3;
        return s;
    };
    // Long enough to get past look 3, where the supposed reason begins; with too few looks the
    // test would not reach the change it is about.
    lavoro.attesaConsegna = std::chrono::milliseconds(150);
    EXPECT_EQ(lavoro.SeguiLavori().inCoda,
              "Il lavoro è in attesa nella coda della stampante Embosser, che non l'ha ancora "
              "ricevuto: la stampante è occupata.");
    // More than three looks means that the supposed reason was heard at least twice, and the named
    // one was still told.
    EXPECT_GT(spooler.sguardi.size(), 3u);
    // Alone, what the state implies is said.
    consegna(1);
    // This job has a supposed reason from its first look, so there is no named one to prefer. It
    // also shows that the reason of the previous job is not carried over.
    spooler.statoDi = [](std::uint32_t, int) {
        StatoConsegna s{Fase::InCoda, "supposto"};
        s.supposto = true;
        return s;
    };
    EXPECT_NE(lavoro.SeguiLavori().inCoda.find("ricevuto: supposto."), std::string::npos);
}

// A job that keeps waiting is followed for the set time and no longer; whoever waits may stop
// sooner, and hears the same line.
TEST_F(Seguito, TheWaitIsBoundedAndMayBeStoppedSooner) {
    using Orologio = std::chrono::steady_clock;
    consegna(1);
    spooler.statoDi = [](std::uint32_t, int) { return StatoConsegna{Fase::InCoda, "lenta"}; };
    // The job never leaves the queue, so only this limit can end the wait. The elapsed time must
    // reach 400 ms, and the upper bound leaves 2 seconds of slack.
    lavoro.attesaConsegna = std::chrono::milliseconds(400);
    auto inizio = Orologio::now();
    EsitoConsegna esito = lavoro.SeguiLavori();
    auto durata = Orologio::now() - inizio;
    EXPECT_GE(durata, std::chrono::milliseconds(400));
    EXPECT_LT(durata, std::chrono::milliseconds(400 + 2000));
    EXPECT_GT(spooler.sguardi.size(), 2u);
    EXPECT_NE(esito.inCoda.find(": lenta."), std::string::npos) << esito.inCoda;

    // Stands for the caller who waits: it is given the printer name at each pause, and returning
    // false stops the wait. The size is tested after the push, so calls 1 and 2 answer true and
    // call 3 answers false.
    struct Attesa : AttesaConsegna {
        std::vector<std::string> stampanti;
        bool attendi(const std::string& stampante) override {
            stampanti.push_back(stampante);
            return stampanti.size() < 3;
        }
    } attesa;
    consegna(1);
    // Far above the 10 seconds allowed below, so a quick return can only come from the third
    // attendi and not from the time limit.
    lavoro.attesaConsegna = std::chrono::seconds(30);
    inizio = Orologio::now();
    esito = lavoro.SeguiLavori(&attesa);
    durata = Orologio::now() - inizio;
    EXPECT_LT(durata, std::chrono::seconds(10));
    EXPECT_EQ(attesa.stampanti, (std::vector<std::string>(3, "Embosser")));
    EXPECT_NE(esito.inCoda.find(": lenta."), std::string::npos) << esito.inCoda;
    EXPECT_TRUE(box.mostrati.empty());
    maiAnnullati();
}

// A spooler that gives no id cannot be asked, and a job forgotten on purpose is not followed; a
// job held for release is known held from its end, whatever its id.
TEST_F(Seguito, JobsWithoutIdAndForgottenOnesAreNotFollowedHeldOnesAreNotAskedAgain) {
    // The first job gets no id and the second gets one but is forgotten before the follow-up.
    // Neither is looked at, and the result is the same Arrivati as with no jobs.
    spooler.conId = false;
    consegna(1);
    spooler.conId = true;
    consegna(1);
    // Forgetting drops the jobs from the follow-up only; it does not withdraw them from the queue.
    lavoro.DimenticaLavori();
    box.mostrati.clear();
    EXPECT_EQ(lavoro.SeguiLavori().esito, EsitoConsegna::Esito::Arrivati);
    EXPECT_TRUE(spooler.sguardi.empty());
    EXPECT_TRUE(box.mostrati.empty());

    // The third job given to this spooler, so its id is 3. It ends normally and has to be asked
    // about.
    consegna(1);
    // The queue's end names no reason: what holding for release means is said.
    spooler.esitoFine = {EsitoSpooler::Stato::InAttesaDiRilascio, ""};
    // This job is known to be held from its own close, so only id 3 shows up among the looks. Both
    // still count in the total: one has arrived and one waits, hence "Un lavoro su 2".
    consegna(1);
    const EsitoConsegna esito = lavoro.SeguiLavori();
    EXPECT_EQ(esito.esito, EsitoConsegna::Esito::InCoda);
    EXPECT_EQ(esito.inCoda, "Un lavoro su 2 è in attesa nella coda della stampante Embosser, che "
                            "non l'ha ancora ricevuto: la coda trattiene i lavori finché qualcuno "
                            "non li rilascia.");
    EXPECT_EQ(spooler.sguardi, std::vector<std::uint32_t>{3});
}

}  // namespace
