// The CUPS backend against a private cupsd: the printer list and raw jobs, good and faulty.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

TEST_F(CupsSpoolerTest, ElencoNellOrdineDelServerSenzaIstanzeEConLaPredefinita) {
    server->aggiungiStampante("Zeta");
    server->aggiungiStampante("alfa");
    server->aggiungiStampante("Beta");
    EXPECT_EQ(spooler->predefinita(), "");

    server->impostaPredefinita("Beta");
    // An instance of the user's own (lpoptions) is not a printer of its own.
    ASSERT_TRUE(server->comando({"lpoptions", "-p", "Beta/doppia", "-o", "sides=two-sided-long-edge"}));
    EXPECT_THAT(spooler->stampanti(), ElementsAre("alfa", "Beta", "Zeta"));
    EXPECT_EQ(spooler->predefinita(), "Beta");
}

TEST_F(CupsSpoolerTest, ApreSoloIlNomeEsatto) {
    server->aggiungiStampante("Braille");
    for (const char* nome : {"braille", "BRAILLE", " Braille", "Braille ", "Brail", "", "Altra"})
        EXPECT_EQ(spooler->apri(nome), 0u) << '"' << nome << '"';
    const Spooler::Handle h = spooler->apri("Braille");
    EXPECT_NE(h, 0u);
    spooler->chiudi(h);
}

TEST_F(CupsSpoolerTest, IByteArrivanoIntattiInUnSoloLavoroColSuoTitolo) {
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
TEST_F(CupsSpoolerTest, LavoroSenzaDatiNonLasciaNulla) {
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
TEST_F(CupsSpoolerTest, CodaCheRifiutaDaErroreENienteResta) {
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

TEST_F(CupsSpoolerTest, CodaInPausaVieneDettaEIlLavoroAnnullatoNonRestaInCoda) {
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

TEST_F(CupsSpoolerTest, ServerSpentoElencoVuotoEMotivoAllInizio) {
    server->aggiungiStampante("Braille");
    server->impostaPredefinita("Braille");
    server->uccidi();
    EXPECT_THAT(spooler->stampanti(), IsEmpty());
    EXPECT_EQ(spooler->predefinita(), "");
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

TEST_F(CupsSpoolerTest, ServerUccisoDuranteIlLavoroDaErroreENienteResta) {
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

TEST_F(CupsSpoolerTest, StampanteRimossaDopoLApertura) {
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

}  // namespace
}  // namespace velmarin::test
