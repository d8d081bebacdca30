// Files sent through the CUPS backend to a virtual embosser of the private print server: the bytes
// that reach the device, and the jobs the server is left with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "CupsSpooler.h"
#include "Doppi.h"
#include "Invio.h"
#include "ServerCups.h"

namespace velmarin::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class InvioCups : public ConServerCups {
protected:
    void SetUp() override {
        ConServerCups::SetUp();
        // A skip or a failure in the base SetUp returns only from that function, so it is checked
        // here before `server` is used.
        if (IsSkipped() || HasFailure()) return;
        dispositivo = &server->aggiungiStampante("Braille");
        server->impostaPredefinita("Braille");
        spooler = creaSpoolerCups();
        lavoro = std::make_unique<LavoroStampa>(*spooler, box);
        lavoro->avvio();
        // The process id keeps test programs running at the same time out of each other's folder.
        cartella = fs::temp_directory_path() / ("velmarin-invio-cups-" + std::to_string(::getpid()));
        fs::create_directories(cartella);
    }
    void TearDown() override {
        // The path is still empty when SetUp returned early, and then there is nothing to remove.
        if (!cartella.empty()) fs::remove_all(cartella);
    }
    std::string file(const std::string& nome, const std::string& dati) {
        const fs::path p = cartella / nome;
        // The temporary stream is closed at the end of the statement, so the bytes are on file
        // before the caller sends it.
        std::ofstream(p, std::ios::binary) << dati;
        return p.string();
    }
    ContestoInvio contesto(std::int16_t copia = 1, double copie = 1) {
        return ContestoInvio{*lavoro, box, "Braille", copia, copie};
    }

    Ricevitore* dispositivo = nullptr;
    // Members are destroyed in reverse order, so `lavoro` goes before the box and the spooler it
    // was built on.
    std::unique_ptr<Spooler> spooler;
    MessaggiRegistrati box;
    std::unique_ptr<LavoroStampa> lavoro;
    fs::path cartella;
};

// Blanks at the end of a line go, but a line left empty keeps one space: "A  " arrives as "A", "
// " and "" both as " ". The last line gains its CR LF, and an empty file is a form feed alone.
TEST_F(InvioCups, TextFileReachesTheDeviceAsCrLfLinesAndAFormFeed) {
    ASSERT_EQ(StampaFileTesto(file("esempio.txt", "A  \r\n  \r\n\r\nB"), contesto()),
              EsitoInvio::Inviato);
    ASSERT_EQ(StampaFileTesto(file("vuoto.txt", ""), contesto()), EsitoInvio::Inviato);
    // Sending returns before the device has necessarily received everything, hence the wait before
    // its jobs are compared.
    ASSERT_TRUE(dispositivo->attendiLavori(2)) << server->registro();
    EXPECT_THAT(dispositivo->lavori(), ElementsAre("A\r\n \r\n \r\nB\r\n\f", "\f"));
    EXPECT_THAT(server->lavoriNonCompletati(), IsEmpty());
    ASSERT_EQ(box.mostrati.size(), 2u);
    EXPECT_EQ(box.mostrati[0].titolo, "Riepilogo:");
}

TEST_F(InvioCups, RawFilesArriveUnchangedAndAnEmptyOneSendsNothing) {
    // The length is given because the data holds a NUL, where a plain literal would end. "\x1b"
    // stands apart so that E is not read as another hex digit.
    const std::string dati("\x1b" "E\x00\r\n\f\x1b\r\xff", 9);
    ASSERT_EQ(StampaFileBinario(file("vuoto.prn", ""), contesto()), EsitoInvio::Inviato);
    EXPECT_THAT(server->lavoriNonCompletati(), IsEmpty()) << "nothing held for the empty file";
    ASSERT_EQ(StampaFileBinario(file("dati.prn", dati), contesto()), EsitoInvio::Inviato);
    ASSERT_TRUE(dispositivo->attendiLavori(1)) << server->registro();
    // The empty file's job brought no connection of its own: the device saw only the second one.
    EXPECT_FALSE(dispositivo->attendiLavori(2, std::chrono::milliseconds(500)));
    EXPECT_THAT(dispositivo->lavori(), ElementsAre(dati));
    EXPECT_EQ(dispositivo->inCorso(), "");
    EXPECT_THAT(server->lavoriNonCompletati(), IsEmpty());
}

TEST_F(InvioCups, ThreeCopiesAreThreeJobsAndOneSummary) {
    const std::string p = file("copie.txt", "riga\r\n");
    // The caller makes one call for each copy, 1 to 3 of 3, and the calls together must show a
    // single message.
    for (std::int16_t copia = 1; copia <= 3; ++copia)
        ASSERT_EQ(StampaFileTesto(p, contesto(copia, 3)), EsitoInvio::Inviato);
    ASSERT_TRUE(dispositivo->attendiLavori(3)) << server->registro();
    EXPECT_THAT(dispositivo->lavori(), ElementsAre("riga\r\n\f", "riga\r\n\f", "riga\r\n\f"));
    ASSERT_EQ(box.mostrati.size(), 1u);
    EXPECT_EQ(box.mostrati[0].testo,
              "Caricato il file " + p + "\r\ne inviato alla stampante Braille.\r\nStampate 3 copie.");
}

}  // namespace
}  // namespace velmarin::test
