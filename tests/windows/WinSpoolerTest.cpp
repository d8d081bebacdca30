// The winspool backend under Wine, against the private CUPS server that scripts/test-windows.sh
// starts: its queues send to a listener that stores each connection's bytes as one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "CatturaWine.h"
#include "WinSpooler.h"

namespace fs = std::filesystem;
using velmarin::EsitoSpooler;
using velmarin::WinSpooler;

namespace {

std::string ambiente(const char* nome) {
    const char* v = std::getenv(nome);
    return v ? v : "";
}

std::vector<std::string> dividi(const std::string& testo, char sep) {
    std::vector<std::string> parti;
    std::size_t inizio = 0;
    while (inizio <= testo.size()) {
        const auto fine = testo.find(sep, inizio);
        parti.push_back(testo.substr(inizio, fine == std::string::npos ? fine : fine - inizio));
        if (fine == std::string::npos) break;
        inizio = fine + 1;
    }
    return parti;
}

// Wine's spooler stubs some calls that Windows honours; those cases say so instead of failing.
bool sottoWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class PrintServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (cattura_.empty()) GTEST_SKIP() << "no print server: run scripts/test-windows.sh";
        stampante_ = cattura_.stampante();
    }

    // The bytes of the next job the device received since SetUp (or the last call).
    std::string prossimaCattura() { return cattura_.prossima(); }
    void annotaTitolo(const std::string& titolo) { cattura_.annotaTitolo(titolo); }

    // One whole job, each element of scritture one write.
    void lavoro(const std::string& stampante, const std::string& titolo,
                const std::vector<std::string>& scritture) {
        auto h = spooler_.apri(stampante);
        ASSERT_NE(h, 0u) << stampante;
        ASSERT_TRUE(spooler_.iniziaDocumento(h, titolo).ok());
        for (const auto& s : scritture) {
            const auto esito = spooler_.scrivi(h, s);
            EXPECT_TRUE(esito.ok()) << esito.motivo;
        }
        const auto esito = spooler_.terminaDocumento(h);
        EXPECT_TRUE(esito.ok()) << esito.motivo;
        spooler_.chiudi(h);
    }

    velmarin::test::CatturaWine cattura_;
    WinSpooler spooler_;
    std::string stampante_;
};

TEST_F(PrintServer, ListsTheServersQueuesAndTheDefault) {
    const auto attese = dividi(ambiente("VELMARIN_TEST_STAMPANTI"), '|');
    EXPECT_EQ(spooler_.stampanti(), attese);
    EXPECT_EQ(spooler_.predefinita(), ambiente("VELMARIN_TEST_PREDEFINITA"));
    for (const auto& nome : attese) {
        const auto h = spooler_.apri(nome);
        EXPECT_NE(h, 0u) << nome;
        spooler_.chiudi(h);
    }
}

TEST_F(PrintServer, TheBytesArriveUnchangedAndInOrder) {
    std::string tutti;
    for (int c = 0; c < 256; ++c) tutti += static_cast<char>(c);
    const std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    std::vector<std::string> scritture{tutti, gzip};
    // Single bytes, as a device-ready file is sent: NUL, ESC, CR LF, FF, 0xFF.
    for (char c : std::string("\0\x1b\r\n\x0c\xff", 6)) scritture.emplace_back(1, c);
    const std::string titolo = "Tabella Braille su " + stampante_;
    annotaTitolo(titolo);
    lavoro(stampante_, titolo, scritture);

    std::string attesi;
    for (const auto& s : scritture) attesi += s;
    const auto arrivati = prossimaCattura();
    EXPECT_EQ(arrivati.size(), attesi.size());
    EXPECT_TRUE(arrivati == attesi) << "the device received other bytes than those written";
}

// One write per byte, as a device-ready file is sent, through the put area and through scrivi,
// and one write larger than a block: the device gets them in order, whatever the backend
// gathers into one WritePrinter call.
TEST_F(PrintServer, WritesOfEverySizeArriveWhole) {
    const std::string titolo = "Tabella Braille su blocchi";
    annotaTitolo(titolo);
    const auto h = spooler_.apri(stampante_);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(spooler_.iniziaDocumento(h, titolo).ok());
    std::string attesi;
    std::size_t accodati = 0;
    for (std::size_t i = 0; i < velmarin::kBloccoScrittura + 3; ++i) {
        const std::string byte(1, static_cast<char>(i * 7));
        if (i % 3 != 0 && spooler_.accoda(h, byte))
            ++accodati;
        else
            ASSERT_TRUE(spooler_.scrivi(h, byte).ok());
        attesi += byte;
    }
    EXPECT_GT(accodati, velmarin::kBloccoScrittura / 2) << "the backend offers its block as the put area";
    std::string grande(2 * velmarin::kBloccoScrittura + 5, '\0');
    for (std::size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<char>(i % 251);
    for (const std::string& s : {grande, std::string("fine\x0c")}) {
        ASSERT_TRUE(spooler_.scrivi(h, s).ok());
        attesi += s;
    }
    ASSERT_TRUE(spooler_.terminaDocumento(h).ok());
    spooler_.chiudi(h);
    const auto arrivati = prossimaCattura();
    EXPECT_EQ(arrivati.size(), attesi.size());
    EXPECT_TRUE(arrivati == attesi) << "the device received other bytes than those written";
}

TEST_F(PrintServer, ALatin1TitlePassesThroughTheSystemCodePage) {
    const std::string titolo = "Tabella Braille su prova \xc3\xa0\xc3\xa8\xc3\xb9";  // àèù
    annotaTitolo(titolo);
    lavoro(stampante_, titolo, {"titolo\r\n"});
    EXPECT_EQ(prossimaCattura(), "titolo\r\n");
}

// A job without writes must not reach the device: the next capture is the job after it.
TEST_F(PrintServer, AJobWithoutWritesDoesNotReachTheDevice) {
    const auto h = spooler_.apri(stampante_);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(spooler_.iniziaDocumento(h, "Tabella Braille su ").ok());
    EXPECT_TRUE(spooler_.scrivi(h, "").ok());
    const auto esito = spooler_.terminaDocumento(h);
    EXPECT_TRUE(esito.ok()) << esito.motivo;
    spooler_.chiudi(h);

    lavoro(stampante_, "Tabella Braille su " + stampante_, {"dopo\x0c"});
    EXPECT_EQ(prossimaCattura(), "dopo\x0c");
}

TEST_F(PrintServer, AJobCancelledHalfwayDoesNotReachTheDevice) {
    if (sottoWine()) GTEST_SKIP() << "Wine's AbortPrinter and SetJob ignore the request: "
                                     "the withdrawn half still prints";
    const auto h = spooler_.apri(stampante_);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(spooler_.iniziaDocumento(h, "Tabella Braille su annullato").ok());
    ASSERT_TRUE(spooler_.scrivi(h, "mezzo lavoro").ok());
    spooler_.annullaDocumento(h);
    spooler_.chiudi(h);

    lavoro(stampante_, "Tabella Braille su " + stampante_, {"dopo\x0c"});
    EXPECT_EQ(prossimaCattura(), "dopo\x0c");
}

TEST_F(PrintServer, AnUnknownNameOpensNothing) {
    for (const auto& nome : std::vector<std::string>{"Nessuna stampante", "", stampante_ + "-x",
                                   stampante_ + " \xe2\x98\x83"})  // a snowman: not in the code page
        EXPECT_EQ(spooler_.apri(nome), 0u) << '"' << nome << '"';
}

TEST_F(PrintServer, WithoutAStartedDocumentWritingAndEndingFail) {
    const auto h = spooler_.apri(stampante_);
    ASSERT_NE(h, 0u);
    const auto scritto = spooler_.scrivi(h, "x");
    EXPECT_EQ(scritto.stato, EsitoSpooler::Stato::Errore);
    EXPECT_FALSE(scritto.motivo.empty());
    const auto terminato = spooler_.terminaDocumento(h);
    EXPECT_EQ(terminato.stato, EsitoSpooler::Stato::Errore);
    EXPECT_FALSE(terminato.motivo.empty());
    spooler_.chiudi(h);
}

// The script checks afterwards that the paused queue holds no job.
TEST_F(PrintServer, APausedQueueGivesNoSuccessAndKeepsNoJob) {
    const auto inPausa = ambiente("VELMARIN_TEST_PAUSA");
    if (inPausa.empty()) GTEST_SKIP() << "no paused queue given";
    if (sottoWine()) GTEST_SKIP() << "Wine reports no status for a CUPS queue, paused or not";
    const auto h = spooler_.apri(inPausa);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(spooler_.iniziaDocumento(h, "Tabella Braille su " + inPausa).ok());
    ASSERT_TRUE(spooler_.scrivi(h, "in pausa\x0c").ok());
    const auto esito = spooler_.terminaDocumento(h);
    EXPECT_EQ(esito.stato, EsitoSpooler::Stato::CodaInPausa) << esito.motivo;
    spooler_.annullaDocumento(h);
    spooler_.chiudi(h);
}

}  // namespace
