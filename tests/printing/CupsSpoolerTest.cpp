// The CUPS backend against a private cupsd: the printer list and raw jobs, good and faulty.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cups/ipp.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "CupsSpooler.h"
#include "ServerCups.h"

namespace velmarin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Stato = EsitoSpooler::Stato;

// A real gzip member of "ciao\n": a client that guesses the type would unpack it.
const std::string kGzip{"\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\x4b\xce\x4c\xcc\xe7\x02\x00\x68"
                        "\x7d\x3b\x15\x05\x00\x00\x00",
                        25};

std::string tuttiIByte() {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
}

std::string descrivi(const std::vector<LavoroServer>& lavori) {
    std::string s;
    for (const auto& l : lavori) s += std::to_string(l.id) + " " + l.stampante + " " + l.stato + "; ";
    return s;
}

class CupsSpoolerTest : public ConServerCups {
protected:
    void SetUp() override {
        ConServerCups::SetUp();
        if (IsSkipped() || HasFailure()) return;
        spooler = creaSpoolerCups();
    }
    void nienteInSospeso() {
        EXPECT_THAT(server->lavoriNonCompletati(), IsEmpty())
            << descrivi(server->lavoriNonCompletati());
    }

    std::unique_ptr<Spooler> spooler;
};

TEST_F(CupsSpoolerTest, ListsInTheServersOrderWithoutInstancesAndWithTheDefault) {
    server->aggiungiStampante("Zeta");
    server->aggiungiStampante("alfa");
    server->aggiungiStampante("Beta");
    EXPECT_EQ(spooler->predefinita(), "");

    server->impostaPredefinita("Beta");
    // An instance of the user's own (lpoptions) is not a printer of its own.
    ASSERT_TRUE(server->comando({"lpoptions", "-p", "Beta/doppia", "-o", "sides=two-sided-long-edge"}));
    const ElencoStampanti elenco = spooler->elencoConPredefinita();
    EXPECT_THAT(elenco.nomi, ElementsAre("alfa", "Beta", "Zeta"));
    EXPECT_EQ(elenco.predefinita, "Beta");
    EXPECT_EQ(spooler->stampanti(), elenco.nomi);
    EXPECT_EQ(spooler->predefinita(), "Beta");
}

// The user's own default, as lp honours it, wins over the server's when it names a printer.
TEST_F(CupsSpoolerTest, TheUsersDefaultWinsWhenItExists) {
    server->aggiungiStampante("Alfa");
    server->aggiungiStampante("Beta");
    server->impostaPredefinita("Alfa");
    struct Caso {
        const char* lpdest;     // nullptr: unset
        const char* lpoptions;  // the user's lpoptions -d, nullptr: none
        const char* attesa;
    } casi[] = {
        {nullptr, "Beta", "Beta"},
        {nullptr, "Beta/doppia", "Beta"},
        {"beta", nullptr, "Beta"},
        {"Beta", "Alfa", "Beta"},
        {"Sparita", nullptr, "Alfa"},
        {nullptr, nullptr, "Alfa"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.lpdest ? c.lpdest : "-") + " " + (c.lpoptions ? c.lpoptions : "-"));
        ::unlink((server->cartella() + "/home/.cups/lpoptions").c_str());
        if (c.lpoptions) {
            // lpoptions -d would check the name against the server: write the line it writes.
            ::mkdir((server->cartella() + "/home/.cups").c_str(), 0700);
            std::ofstream(server->cartella() + "/home/.cups/lpoptions") << "Default " << c.lpoptions << "\n";
        }
        if (c.lpdest) ::setenv("LPDEST", c.lpdest, 1);
        EXPECT_EQ(spooler->elencoConPredefinita().predefinita, c.attesa);
        ::unsetenv("LPDEST");
    }
}

TEST_F(CupsSpoolerTest, OpensOnlyTheExactName) {
    EXPECT_FALSE(spooler->almenoUna().installata);
    EXPECT_TRUE(spooler->almenoUna().esito.ok());
    server->aggiungiStampante("Braille");
    EXPECT_TRUE(spooler->almenoUna().installata);
    for (const char* nome : {"braille", "Brail", "", "Altra"}) {
        const Ricerca r = spooler->cerca(nome);
        EXPECT_FALSE(r.installata) << nome;
        EXPECT_TRUE(r.esito.ok()) << nome << ": " << r.esito.motivo;
    }
    EXPECT_TRUE(spooler->cerca("Braille").installata);
    for (const char* nome : {"braille", "BRAILLE", " Braille", "Braille ", "Brail", "", "Altra"})
        EXPECT_EQ(spooler->apri(nome), 0u) << '"' << nome << '"';
    const Spooler::Handle h = spooler->apri("Braille");
    EXPECT_NE(h, 0u);
    spooler->chiudi(h);
}

TEST_F(CupsSpoolerTest, TheBytesArriveWholeInOneJobUnderItsTitle) {
    Ricevitore& dispositivo = server->aggiungiStampante("Braille");
    const std::string titolo = "Tabella Braille su Braille è";
    const Spooler::Handle h = spooler->apri("Braille");
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(spooler->iniziaDocumento(h, titolo).ok());

    // The data starts like gzip; then every byte value, one write each, as a device-ready file
    // is sent; then a table line with its CR LF and a form feed.
    std::string atteso;
    std::vector<std::string> scritture{kGzip};
    for (char c : tuttiIByte()) scritture.emplace_back(1, c);
    scritture.emplace_back("ab l  \r\n\x0c");
    for (const auto& s : scritture) {
        const EsitoSpooler e = spooler->scrivi(h, s);
        ASSERT_TRUE(e.ok()) << e.motivo;
        atteso += s;
    }
    const EsitoSpooler fine = spooler->terminaDocumento(h);
    EXPECT_EQ(fine.stato, Stato::Ok) << fine.motivo;
    spooler->chiudi(h);

    ASSERT_TRUE(dispositivo.attendiLavori(1)) << server->registro();
    ASSERT_EQ(dispositivo.lavori().size(), 1u);
    EXPECT_EQ(dispositivo.lavori()[0], atteso);
    const auto lavori = server->tuttiILavori();
    ASSERT_EQ(lavori.size(), 1u);
    EXPECT_EQ(lavori[0].titolo, titolo);
    EXPECT_EQ(lavori[0].stampante, "Braille");
}

// A job with nothing to send ends well and leaves nothing behind: no held job, no empty output.
TEST_F(CupsSpoolerTest, AJobWithoutDataLeavesNothing) {
    Ricevitore& dispositivo = server->aggiungiStampante("Braille");
    for (bool conScritturaVuota : {false, true}) {
        SCOPED_TRACE(conScritturaVuota ? "one empty write" : "no writes");
        const Spooler::Handle h = spooler->apri("Braille");
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(spooler->iniziaDocumento(h, "Tabella Braille su Braille").ok());
        if (conScritturaVuota) {
            EXPECT_TRUE(spooler->scrivi(h, "").ok());
        }
        const EsitoSpooler fine = spooler->terminaDocumento(h);
        EXPECT_EQ(fine.stato, Stato::Ok) << fine.motivo;
        spooler->chiudi(h);
        nienteInSospeso();
    }
    // A real job after them is the only one that reaches the device.
    const Spooler::Handle h = spooler->apri("Braille");
    ASSERT_TRUE(spooler->iniziaDocumento(h, "x").ok());
    ASSERT_TRUE(spooler->scrivi(h, "dopo").ok());
    ASSERT_TRUE(spooler->terminaDocumento(h).ok());
    spooler->chiudi(h);
    ASSERT_TRUE(dispositivo.attendiLavori(1));
    EXPECT_THAT(dispositivo.lavori(), ElementsAre("dopo"));
}

// The refusal shows where the document starts, or at its end when the queue began refusing
// while it was being sent; either way nothing is left held.
TEST_F(CupsSpoolerTest, ARejectingQueueGivesAnErrorAndNothingStays) {
    for (bool primaDellInizio : {true, false}) {
        SCOPED_TRACE(primaDellInizio ? "refusing before the start" : "refusing while sending");
        server->azzera();
        Ricevitore& dispositivo = server->aggiungiStampante("Braille");
        if (primaDellInizio) server->rifiuta("Braille");
        const Spooler::Handle h = spooler->apri("Braille");
        ASSERT_NE(h, 0u);
        EsitoSpooler e = spooler->iniziaDocumento(h, "Tabella Braille su Braille");
        if (primaDellInizio) {
            EXPECT_EQ(e.stato, Stato::Errore);
        } else {
            ASSERT_TRUE(e.ok()) << e.motivo;
            ASSERT_TRUE(spooler->scrivi(h, "riga\r\n").ok());
            server->rifiuta("Braille");
            e = spooler->terminaDocumento(h);
            EXPECT_EQ(e.stato, Stato::Errore);
        }
        EXPECT_EQ(e.motivo, "la stampante non accetta lavori");
        spooler->annullaDocumento(h);
        spooler->chiudi(h);
        nienteInSospeso();
        EXPECT_THAT(dispositivo.lavori(), IsEmpty());
    }
}

TEST_F(CupsSpoolerTest, APausedQueueIsToldAndTheCancelledJobDoesNotStayQueued) {
    Ricevitore& dispositivo = server->aggiungiStampante("Braille");
    server->sospendi("Braille");
    const Spooler::Handle h = spooler->apri("Braille");
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(spooler->iniziaDocumento(h, "Tabella Braille su Braille").ok());
    ASSERT_TRUE(spooler->scrivi(h, "riga\r\n").ok());
    const EsitoSpooler fine = spooler->terminaDocumento(h);
    EXPECT_EQ(fine.stato, Stato::CodaInPausa) << fine.motivo;
    EXPECT_FALSE(fine.motivo.empty());
    EXPECT_EQ(server->lavoriNonCompletati().size(), 1u);

    spooler->annullaDocumento(h);
    spooler->chiudi(h);
    nienteInSospeso();
    // Resuming the queue prints nothing of it.
    server->riprendi("Braille");
    EXPECT_FALSE(dispositivo.attendiLavori(1, std::chrono::milliseconds(500)));
}

TEST_F(CupsSpoolerTest, AServerDownGivesAnEmptyListAndTheReasonAtTheStart) {
    server->aggiungiStampante("Braille");
    server->impostaPredefinita("Braille");
    server->uccidi();
    const ElencoStampanti elenco = spooler->elencoConPredefinita();
    EXPECT_THAT(elenco.nomi, IsEmpty());
    EXPECT_EQ(elenco.predefinita, "");
    EXPECT_THAT(elenco.esito.motivo, HasSubstr("non è raggiungibile"));
    const Ricerca r = spooler->cerca("Braille");
    EXPECT_FALSE(r.installata);
    EXPECT_THAT(r.esito.motivo, HasSubstr("non è raggiungibile"));
    // The server is this machine's (a socket): its service is what to start.
    EXPECT_EQ(r.esito.rimedio, "Avviare il servizio di stampa (sudo systemctl start cups) e riprovare.");
    EXPECT_FALSE(spooler->almenoUna().esito.ok());
    // The name cannot be checked: the user is told that the server is down, not that the
    // name is unknown.
    const Spooler::Handle h = spooler->apri("Braille");
    ASSERT_NE(h, 0u);
    const EsitoSpooler e = spooler->iniziaDocumento(h, "Tabella Braille su Braille");
    EXPECT_EQ(e.stato, Stato::Errore);
    EXPECT_THAT(e.motivo, HasSubstr("non è raggiungibile"));
    spooler->chiudi(h);

    ASSERT_TRUE(server->riavvia());
    EXPECT_THAT(spooler->stampanti(), ElementsAre("Braille"));
}

TEST_F(CupsSpoolerTest, AServerKilledMidJobGivesAnErrorAndNothingStays) {
    Ricevitore& dispositivo = server->aggiungiStampante("Braille");
    const Spooler::Handle h = spooler->apri("Braille");
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(spooler->iniziaDocumento(h, "Tabella Braille su Braille").ok());
    ASSERT_TRUE(spooler->scrivi(h, "prima parte\r\n").ok());
    server->uccidi();

    // The loss shows at a later write or at the end at the latest, never as a good job.
    EsitoSpooler e;
    const std::string riga(4096, 'x');
    for (int i = 0; i < 64 && e.ok(); ++i) e = spooler->scrivi(h, riga);
    if (e.ok()) e = spooler->terminaDocumento(h);
    EXPECT_EQ(e.stato, Stato::Errore);
    EXPECT_FALSE(e.motivo.empty());
    spooler->annullaDocumento(h);
    spooler->chiudi(h);

    ASSERT_TRUE(server->riavvia());
    nienteInSospeso();
    EXPECT_FALSE(dispositivo.attendiLavori(1, std::chrono::milliseconds(500)));
}

// Single bytes, as a device-ready file is sent, short lines and one write larger than a block,
// through the put area where the caller uses it and through scrivi: the device gets them in
// order, whatever the backend gathers into one write to the server.
TEST_F(CupsSpoolerTest, WritesOfEverySizeArriveWholeInOneJob) {
    Ricevitore& dispositivo = server->aggiungiStampante("Braille");
    const Spooler::Handle h = spooler->apri("Braille");
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(spooler->iniziaDocumento(h, "x").ok());
    std::string atteso;
    auto scrivi = [&](const std::string& s) {
        const EsitoSpooler e = spooler->scrivi(h, s);
        ASSERT_TRUE(e.ok()) << e.motivo;
        atteso += s;
    };
    std::size_t accodati = 0;
    for (std::size_t i = 0; i < kBloccoScrittura + 3; ++i) {
        const std::string byte(1, static_cast<char>(i * 7));
        // Every third byte by scrivi, the others into the put area as LavoroStampa does.
        if (i % 3 != 0 && spooler->accoda(h, byte)) {
            ++accodati;
            atteso += byte;
        } else {
            scrivi(byte);
        }
    }
    EXPECT_GT(accodati, kBloccoScrittura / 2) << "the backend offers its block as the put area";
    for (int i = 0; i < 1000; ++i) scrivi("riga " + std::to_string(i) + "  \r\n");
    std::string grande(2 * kBloccoScrittura + 5, '\0');
    for (std::size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<char>(i % 251);
    scrivi(grande);
    scrivi("\x0c");
    ASSERT_TRUE(spooler->terminaDocumento(h).ok());
    spooler->chiudi(h);
    ASSERT_TRUE(dispositivo.attendiLavori(1)) << server->registro();
    ASSERT_EQ(dispositivo.lavori().size(), 1u);
    EXPECT_EQ(dispositivo.lavori()[0].size(), atteso.size());
    EXPECT_TRUE(dispositivo.lavori()[0] == atteso) << "the device received other bytes";
    EXPECT_EQ(server->tuttiILavori().size(), 1u);
}

// A write that the server no longer takes is told within one block of single-byte writes, and
// every later write fails too.
TEST_F(CupsSpoolerTest, AFailedWriteIsKnownWithinOneBlock) {
    Ricevitore& dispositivo = server->aggiungiStampante("Braille");
    const Spooler::Handle h = spooler->apri("Braille");
    ASSERT_TRUE(spooler->iniziaDocumento(h, "x").ok());
    // More than a block: the job is being streamed when the server goes.
    ASSERT_TRUE(spooler->scrivi(h, std::string(kBloccoScrittura + 1, 'a')).ok());
    server->uccidi();
    std::size_t scritti = 0;
    EsitoSpooler e;
    while (e.ok() && scritti <= 2 * kBloccoScrittura) {
        e = spooler->scrivi(h, "b");
        ++scritti;
    }
    EXPECT_LE(scritti, kBloccoScrittura + 1);
    EXPECT_EQ(e.stato, Stato::Errore);
    EXPECT_FALSE(e.motivo.empty());
    EXPECT_EQ(spooler->scrivi(h, "c").stato, Stato::Errore);
    spooler->annullaDocumento(h);
    spooler->chiudi(h);
    ASSERT_TRUE(server->riavvia());
    nienteInSospeso();
    EXPECT_FALSE(dispositivo.attendiLavori(1, std::chrono::milliseconds(500)));
}

// A queue that holds every job until someone releases it: the job is kept, whole, and prints
// once released.
TEST_F(CupsSpoolerTest, AQueueThatHoldsJobsKeepsTheJobUntilReleased) {
    Ricevitore& dispositivo = server->aggiungiStampante("Braille");
    ASSERT_TRUE(server->comando({"lpadmin", "-p", "Braille", "-o", "job-hold-until-default=indefinite"}));
    const Spooler::Handle h = spooler->apri("Braille");
    ASSERT_TRUE(spooler->iniziaDocumento(h, "Tabella Braille su Braille").ok());
    ASSERT_TRUE(spooler->scrivi(h, "trattenuto\x0c").ok());
    const EsitoSpooler fine = spooler->terminaDocumento(h);
    EXPECT_EQ(fine.stato, Stato::InAttesaDiRilascio) << fine.motivo;
    spooler->chiudi(h);
    const auto lavori = server->lavoriNonCompletati();
    ASSERT_EQ(lavori.size(), 1u) << descrivi(lavori);
    EXPECT_EQ(lavori[0].stato, "held");
    ASSERT_TRUE(server->comando({"lp", "-i", std::to_string(lavori[0].id), "-H", "resume"}));
    ASSERT_TRUE(dispositivo.attendiLavori(1));
    EXPECT_EQ(dispositivo.lavori()[0], "trattenuto\x0c");
}

// A server that takes the connection and never answers: every question ends after the bounded
// wait, the list empty and the look-up saying that the server does not answer.
TEST_F(CupsSpoolerTest, ASilentServerEndsEveryQuestionWithinTheTimeout) {
    server->aggiungiStampante("Braille");
    ServerMuto muto;
    const auto limite = std::chrono::milliseconds(kAttesaServerMs + 3000);
    using Orologio = std::chrono::steady_clock;

    auto inizio = Orologio::now();
    const ElencoStampanti elenco = spooler->elencoConPredefinita();
    EXPECT_LT(Orologio::now() - inizio, limite);
    EXPECT_THAT(elenco.nomi, IsEmpty());
    EXPECT_EQ(elenco.predefinita, "");
    EXPECT_EQ(elenco.esito.motivo, "il server di stampa non risponde");

    inizio = Orologio::now();
    const Ricerca r = spooler->cerca("Braille");
    EXPECT_LT(Orologio::now() - inizio, limite);
    EXPECT_FALSE(r.installata);
    EXPECT_EQ(r.esito.motivo, "il server di stampa non risponde");
    EXPECT_THAT(r.esito.rimedio, HasSubstr("sudo systemctl restart cups"));
}

TEST_F(CupsSpoolerTest, APrinterRemovedAfterItWasOpened) {
    server->aggiungiStampante("Braille");
    const Spooler::Handle h = spooler->apri("Braille");
    ASSERT_NE(h, 0u);
    server->rimuoviStampante("Braille");
    const EsitoSpooler e = spooler->iniziaDocumento(h, "Tabella Braille su Braille");
    EXPECT_EQ(e.stato, Stato::Errore);
    EXPECT_EQ(e.motivo, "la stampante non esiste più sul server di stampa");
    spooler->chiudi(h);
    nienteInSospeso();
}

// What became of a job, from the IPP values the server gives: the decision rests on the states,
// the reasons and the page count; the message only words the reason.
LavoroIpp ipp(int stato, std::vector<std::string> motivi = {}, int pagine = 0, int statoStampante = 0,
              std::vector<std::string> motiviStampante = {}, std::string messaggio = "") {
    LavoroIpp l;
    l.stato = stato;
    l.motivi = std::move(motivi);
    l.pagine = pagine;
    l.statoStampante = statoStampante;
    l.motiviStampante = std::move(motiviStampante);
    l.messaggio = std::move(messaggio);
    return l;
}

TEST(ConsegnaDa, TheStateTheReasonsAndThePageCountTellTheOutcome) {
    using Fase = StatoConsegna::Fase;
    LavoroIpp dimenticato;
    dimenticato.trovato = false;
    const std::string rifiutato = "Unable to add document to print job.";
    const std::string irraggiungibile = "The printer may not exist or is unavailable at this time.";
    LavoroIpp rifiutatoIpp = ipp(IPP_JSTATE_COMPLETED, {}, 0, 0, {}, rifiutato);
    rifiutatoIpp.uriDispositivo = "ipp://192.168.1.50:631/ipp/print";
    LavoroIpp rifiutatoUsb = rifiutatoIpp;
    rifiutatoUsb.uriDispositivo = "usb://Maker/Model?serial=1";
    LavoroIpp fermataPerGuasto =
        ipp(IPP_JSTATE_PENDING, {"printer-stopped"}, 0, IPP_PSTATE_STOPPED, {"paused"},
            "The printer is not responding.");
    fermataPerGuasto.fermataPerGuasto = true;
    LavoroIpp fermataConMessaggioProprio = fermataPerGuasto;
    fermataConMessaggioProprio.messaggio = "Coperchio aperto";
    const std::string rimedio =
        "Rimedio: creare per questa stampante una coda grezza, senza driver, sul suo stesso "
        "indirizzo IPP (sudo lpadmin -p NOME -E -v ipp://192.168.1.50:631/ipp/print, senza -m), "
        "che le passa i dati così come sono; oppure, se la stampante la offre, una coda sulla sua "
        "porta 9100 (socket://192.168.1.50:9100).";
    struct Caso {
        const char* nome;
        LavoroIpp lavoro;
        Fase fase;
        std::string motivo;
        std::string rimedio = "";
        bool supposto = false;
    } casi[] = {
        {"forgotten by the server", dimenticato, Fase::Consegnato, ""},
        {"completed", ipp(IPP_JSTATE_COMPLETED, {}, 1), Fase::Consegnato, ""},
        {"completed after a warning", ipp(IPP_JSTATE_COMPLETED, {}, 1, 0, {}, irraggiungibile),
         Fase::Consegnato, ""},
        {"completed by a backend that counts no pages", ipp(IPP_JSTATE_COMPLETED, {}, 0),
         Fase::Consegnato, ""},
        {"completed with no page and an error kept", ipp(IPP_JSTATE_COMPLETED, {}, 0, 0, {}, rifiutato),
         Fase::NonConsegnato, "la stampante ha rifiutato il documento"},
        {"refused by an IPP device", rifiutatoIpp, Fase::NonConsegnato,
         "la stampante ha rifiutato il documento", rimedio},
        {"refused by a USB device", rifiutatoUsb, Fase::NonConsegnato,
         "la stampante ha rifiutato il documento"},
        {"completed with errors", ipp(IPP_JSTATE_COMPLETED, {"job-completed-with-errors"}, 1),
         Fase::NonConsegnato, "la stampante ha segnalato un errore"},
        {"aborted, format", ipp(IPP_JSTATE_ABORTED, {"document-format-error"}), Fase::NonConsegnato,
         "la stampante non accetta i dati in questo formato"},
        {"aborted", ipp(IPP_JSTATE_ABORTED), Fase::NonConsegnato,
         "il server di stampa ha interrotto il lavoro"},
        {"cancelled at the device", ipp(IPP_JSTATE_CANCELED, {"job-canceled-at-device"}),
         Fase::NonConsegnato, "il lavoro è stato annullato sulla stampante"},
        {"stopped", ipp(IPP_JSTATE_STOPPED), Fase::Fermo, "la coda della stampante è ferma"},
        {"pending on a paused queue",
         ipp(IPP_JSTATE_PENDING, {}, 0, IPP_PSTATE_STOPPED, {"paused"}, "Paused"), Fase::Fermo,
         "la coda della stampante è in pausa"},
        {"pending on a queue stopped by a device error", fermataPerGuasto, Fase::Fermo,
         "la stampante si è fermata per un errore (la stampante non risponde)"},
        {"the device's own words", fermataConMessaggioProprio, Fase::Fermo,
         "la stampante si è fermata per un errore (il server di stampa riferisce: «Coperchio "
         "aperto»)"},
        {"pending behind another job", ipp(IPP_JSTATE_PENDING, {}, 0, IPP_PSTATE_PROCESSING, {}, "Idle."),
         Fase::InCoda, "la stampante sta stampando un altro lavoro"},
        {"pending behind another job, the printer off",
         ipp(IPP_JSTATE_PENDING, {}, 0, IPP_PSTATE_PROCESSING, {"offline-report"}), Fase::InCoda,
         "la stampante è spenta o scollegata"},
        {"pending, not started yet", ipp(IPP_JSTATE_PENDING, {}, 0, IPP_PSTATE_IDLE), Fase::InCoda,
         "il server di stampa non ha ancora cominciato l'invio", "", true},
        {"held", ipp(IPP_JSTATE_HELD), Fase::Trattenuto,
         "la coda trattiene i lavori finché qualcuno non li rilascia"},
        {"printer off", ipp(IPP_JSTATE_PROCESSING, {}, 0, 0, {"offline-report"}), Fase::InCoda,
         "la stampante è spenta o scollegata"},
        {"keyword before message",
         ipp(IPP_JSTATE_PROCESSING, {}, 0, 0, {"connecting-to-device"}, irraggiungibile),
         Fase::InCoda, "la stampante non risponde"},
        {"not confirmed", ipp(IPP_JSTATE_PROCESSING, {}, 0, 0, {"cups-waiting-for-job-completed"}),
         Fase::InCoda, "la stampante non ha ancora confermato di aver ricevuto tutti i dati"},
        {"unreachable", ipp(IPP_JSTATE_PROCESSING, {}, 0, 0, {}, irraggiungibile), Fase::InCoda,
         "la stampante non è raggiungibile (forse è spenta o scollegata)"},
        {"a message of its own beside a reason",
         ipp(IPP_JSTATE_PROCESSING, {}, 0, 0, {"other"}, "Stampante fuori linea."), Fase::InCoda,
         "il server di stampa riferisce: «Stampante fuori linea.»"},
        // The device's own "Idle." for a job that waits says the opposite of the state.
        {"a message of its own and no reason", ipp(IPP_JSTATE_PROCESSING, {}, 0, 0, {}, "Idle."),
         Fase::InCoda, "il server di stampa sta ancora cercando di consegnare i dati", "", true},
        {"processing", ipp(IPP_JSTATE_PROCESSING), Fase::InCoda,
         "il server di stampa sta ancora cercando di consegnare i dati", "", true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const StatoConsegna s = consegnaDa(c.lavoro);
        EXPECT_EQ(s.fase, c.fase);
        EXPECT_EQ(s.motivo, c.motivo);
        EXPECT_EQ(s.rimedio, c.rimedio);
        EXPECT_EQ(s.supposto, c.supposto) << "only what the phase alone implies is supposed";
    }
}

// A job handed over has the id the server gave it, and is followed by it to the device; a job the
// server does not know has been done with; a server that cannot be asked is said to be so.
TEST_F(CupsSpoolerTest, AJobIsFollowedByItsIdToTheDevice) {
    Ricevitore& dispositivo = server->aggiungiStampante("Braille");
    const Spooler::Handle h = spooler->apri("Braille");
    ASSERT_TRUE(spooler->iniziaDocumento(h, "x").ok());
    ASSERT_TRUE(spooler->scrivi(h, "seguito").ok());
    EXPECT_EQ(spooler->idLavoro(h), 0u);
    ASSERT_TRUE(spooler->terminaDocumento(h).ok());
    const std::uint32_t id = spooler->idLavoro(h);
    spooler->chiudi(h);
    ASSERT_EQ(static_cast<int>(id), server->tuttiILavori().at(0).id);
    ASSERT_TRUE(dispositivo.attendiLavori(1));
    StatoConsegna stato{StatoConsegna::Fase::InCoda, {}};
    for (int i = 0; i < 100 && !stato.finale(); ++i) {
        stato = spooler->statoLavoro("Braille", id);
        if (!stato.finale()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(stato.fase, StatoConsegna::Fase::Consegnato) << stato.motivo;
    EXPECT_EQ(spooler->statoLavoro("Braille", id + 1000).fase, StatoConsegna::Fase::Consegnato);
    server->uccidi();
    const StatoConsegna senzaServer = spooler->statoLavoro("Braille", id);
    EXPECT_EQ(senzaServer.fase, StatoConsegna::Fase::Ignoto);
    EXPECT_THAT(senzaServer.motivo, HasSubstr("server di stampa"));
    ASSERT_TRUE(server->riavvia());
}

}  // namespace
}  // namespace velmarin::test
