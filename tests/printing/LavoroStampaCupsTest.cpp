// The raw print job over the real CUPS backend: what the user sees, and what is left in the queue.
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CupsSpooler.h"
#include "Doppi.h"
#include "LavoroStampa.h"
#include "ServerCups.h"

namespace velmarin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Sends one raw job through LavoroStampa and the CUPS spooler to a test server, once for each
// value of this enum. The steps are shared: open, write a short text, write 64 large blocks,
// close. The healthy run then compares the received bytes and returns early, while both faults go
// on to require a refused close, one message and an empty queue. The pause is in place before the
// spooler is created, the kill falls between two writes.
enum class Guasto { Nessuno, CodaInPausa, ServerUcciso };

class LavoroStampaCupsTest : public ConServerCups, public ::testing::WithParamInterface<Guasto> {};

TEST_P(LavoroStampaCupsTest, AGoodJobArrivesAFaultIsToldAndLeavesNothing) {
    Ricevitore& dispositivo = server->aggiungiStampante("Braille");
    server->impostaPredefinita("Braille");
    if (GetParam() == Guasto::CodaInPausa) server->sospendi("Braille");
    auto spooler = creaSpoolerCups();
    MessaggiRegistrati messaggi;
    LavoroStampa lavoro(*spooler, messaggi);
    lavoro.avvio();
    ASSERT_EQ(lavoro.StampantePredefinita(), "Braille");

    std::string scelto;
    ASSERT_TRUE(lavoro.ApriLavoroStampa("Braille", scelto));
    EXPECT_EQ(scelto, "Braille");
    lavoro.ScriviStampante("ajh \x1b l  \r\n");
    if (GetParam() == Guasto::ServerUcciso) server->uccidi();
    // After a kill these writes meet a dead server. ScriviStampante hands back no result here, so
    // the failure is read from ChiudiLavoroStampa.
    for (int i = 0; i < 64; ++i) lavoro.ScriviStampante(std::string(4096, '\xff'));
    const bool accettato = lavoro.ChiudiLavoroStampa();

    if (GetParam() == Guasto::Nessuno) {
        EXPECT_TRUE(accettato);
        EXPECT_THAT(messaggi.mostrati, IsEmpty());
        ASSERT_TRUE(dispositivo.attendiLavori(1));
        EXPECT_EQ(dispositivo.lavori()[0], "ajh \x1b l  \r\n" + std::string(64 * 4096, '\xff'));
        ASSERT_EQ(server->tuttiILavori().size(), 1u);
        EXPECT_EQ(server->tuttiILavori()[0].titolo, "Tabella Braille su Braille");
        return;
    }
    EXPECT_FALSE(accettato);
    ASSERT_EQ(messaggi.mostrati.size(), 1u);
    EXPECT_THAT(messaggi.mostrati[0].testo, HasSubstr("Braille"));
    if (GetParam() == Guasto::ServerUcciso) {
        // The job had not reached the server yet: the server is what is told.
        EXPECT_THAT(messaggi.mostrati[0].testo, HasSubstr("server di stampa"));
        // The queue can only be asked about leftover jobs while the server answers, so it has to
        // be up again before the check below.
        ASSERT_TRUE(server->riavvia());
    }
    EXPECT_THAT(server->lavoriNonCompletati(), IsEmpty());
    // A job left behind in the paused queue would print once the queue resumes, so half a second
    // without an arrival confirms that it was withdrawn.
    server->riprendi("Braille");
    EXPECT_FALSE(dispositivo.attendiLavori(1, std::chrono::milliseconds(500)));
}

INSTANTIATE_TEST_SUITE_P(Cases, LavoroStampaCupsTest,
                         ::testing::Values(Guasto::Nessuno, Guasto::CodaInPausa, Guasto::ServerUcciso),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Guasto::Nessuno: return "Good";
                                 case Guasto::CodaInPausa: return "PausedQueue";
                                 case Guasto::ServerUcciso: return "ServerKilled";
                             }
                             return "?";
                         });

}  // namespace
}  // namespace velmarin::test
