// Start-up with its questions asked ahead on a thread: the claim before the print server, no
// question at all for a second instance, the window filled in Form_Load's own order, and what
// the thread met told where start-up would have met it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <new>
#include <thread>

#include "AvvioAnticipato.h"
#include "FinestraDoppia.h"
#include "FormStampa.h"

using namespace velmarin;
using namespace velmarin::test;
namespace fs = std::filesystem;

namespace {

// The spooler as the thread sees it: what it was asked, in the same log as the claim.
struct SpoolerDelFilo : SpoolerRegistratore {
    std::vector<std::string>* registro = nullptr;
    bool rotto = false;
    ElencoStampanti elencoConPredefinita() override {
        registro->push_back("elenco");
        if (rotto) throw std::bad_alloc();
        return SpoolerRegistratore::elencoConPredefinita();
    }
};

struct Anticipato : ::testing::Test {
    fs::path cartella;
    // Written by the thread, read once its answers are in.
    std::vector<std::string> filo;
    std::vector<std::string> schermo;
    FinestraDoppia finestra;
    SpoolerDelFilo spooler;
    IstanzaDoppia istanza;

    void SetUp() override {
        std::string modello = (fs::temp_directory_path() / "velmarin-anticipato-XXXXXX").string();
        cartella = mkdtemp(modello.data());
        finestra.registro = &schermo;
        istanza.registro = &filo;
        spooler.registro = &filo;
        spooler.elenco = {"Alfa", "Embosser"};
        spooler.predefinitaDiSistema = "Embosser";
    }
    void TearDown() override { fs::remove_all(cartella); }

    // Start-up as the Qt program runs it: the answers asked ahead, Form_Load taking them.
    bool avvia() {
        AvvioAnticipato anticipato(istanza, spooler);
        FormStampa form(finestra, spooler, anticipato,
                        {cartella.string(), (cartella / "utente").string()});
        form.elencoAvvio = [&anticipato] { return anticipato.elenco(); };
        return form.Form_Load();
    }
};

TEST_F(Anticipato, ClaimsFirstThenAsksOnceAndTheWindowFillsInItsOwnOrder) {
    ASSERT_TRUE(avvia());
    EXPECT_EQ(filo, (std::vector<std::string>{"istanza", "elenco"}));
    EXPECT_EQ(schermo, (std::vector<std::string>{"caption", "stampante:Alfa", "stampante:Embosser",
                                                 "testo:0=Embosser"}));
    EXPECT_TRUE(finestra.box.mostrati.empty());
}

TEST_F(Anticipato, ASecondInstanceAsksThePrintServerNothingAndIsRefusedFirst) {
    istanza.esito = EsitoIstanza::GiaInEsecuzione;
    EXPECT_FALSE(avvia());
    EXPECT_EQ(filo, std::vector<std::string>{"istanza"});
    EXPECT_EQ(schermo, std::vector<std::string>{"box:Avviso"});
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_EQ(finestra.box.mostrati[0].testo, "Il programma Velmarin è gia in esecuzione.");
}

TEST_F(Anticipato, ALockThatCannotBeMadeIsToldWithItsReasonAndThePrintersStillCome) {
    istanza.esito = EsitoIstanza::Errore;
    istanza.motivoErrore = "Impossibile creare il file di blocco /run/velmarin.lock (accesso negato).";
    ASSERT_TRUE(avvia());
    EXPECT_EQ(filo, (std::vector<std::string>{"istanza", "elenco"}));
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_EQ(finestra.box.mostrati[0].testo.rfind(istanza.motivoErrore, 0), 0u);
    EXPECT_EQ(finestra.testi[Controllo::ComboStampanti], "Embosser");
}

TEST_F(Anticipato, WhatTheSpoolerThrewIsToldAtTheListsStepAndTheWindowOpensOnTheDefaults) {
    spooler.rotto = true;
    ASSERT_TRUE(avvia());
    ASSERT_EQ(finestra.box.mostrati.size(), 1u);
    EXPECT_NE(finestra.box.mostrati[0].testo.find("errore imprevisto"), std::string::npos);
    EXPECT_FALSE(finestra.caption.empty()) << "the steps before the list were done";
    EXPECT_TRUE(finestra.stampanti.empty());
    EXPECT_EQ(finestra.testi[Controllo::TxtRighe], "27");
}

TEST_F(Anticipato, ALaterClaimGoesToTheRealRule) {
    AvvioAnticipato anticipato(istanza, spooler);
    EXPECT_EQ(anticipato.acquisisci(), EsitoIstanza::Unica);
    anticipato.elenco();  // the thread is done with the rule and the log
    istanza.esito = EsitoIstanza::GiaInEsecuzione;
    EXPECT_EQ(anticipato.acquisisci(), EsitoIstanza::GiaInEsecuzione);
    EXPECT_EQ(filo.size(), 3u) << "the thread's claim, its list, and the later claim";
}

TEST_F(Anticipato, ItsThreadNeverOutlivesIt) {
    // Start-up that fails before Form_Load takes nothing: the thread must be done with the
    // spooler and the rule before they go.
    struct Lento : SpoolerDelFilo {
        std::atomic<bool> finito{false};
        ElencoStampanti elencoConPredefinita() override {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finito = true;
            return {};
        }
    } lento;
    { AvvioAnticipato anticipato(istanza, lento); }
    EXPECT_TRUE(lento.finito);
}

}  // namespace
