// The private server itself: what the other suites rely on.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ServerCups.h"

namespace velmarin::test {
namespace {

// Sends one file through the private server as a raw job and checks that the virtual embosser gets
// the same bytes.
class ServerCupsTest : public ConServerCups {};

TEST_F(ServerCupsTest, TheTestSpoolerReceivesOneRawJobPerConnection) {
    Ricevitore& r = server->aggiungiStampante("Prova");
    ASSERT_STREQ(std::getenv("CUPS_SERVER"), server->indirizzo().c_str());
    const std::string file = server->cartella() + "/dati.bin";
    {
        // The length is given because the literal holds a NUL after the A; without it the string
        // would end at one byte.
        std::string dati("A\0B\x1b\xff", 5);
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(dati.data(), 1, dati.size(), f);
        std::fclose(f);
    }
    std::string uscita;
    ASSERT_TRUE(server->comando({"lp", "-d", "Prova", "-o", "raw", file}, &uscita));
    ASSERT_TRUE(r.attendiLavori(1)) << server->registro();
    EXPECT_EQ(r.lavori().at(0), std::string("A\0B\x1b\xff", 5));
}

}  // namespace
}  // namespace velmarin::test
