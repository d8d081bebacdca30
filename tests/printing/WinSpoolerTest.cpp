// The winspool backend under Wine, against the private CUPS server that scripts/test-windows.sh
// starts: its queues send to a listener that stores each connection's bytes as one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <winspool.h>

#include "CatturaWine.h"
#include "WinSpooler.h"

namespace fs = std::filesystem;
using velmarin::EsitoSpooler;
using velmarin::StatoConsegna;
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

// The spooler's bits of a job and of its printer: delivered, refused, stopped, or waiting with
// the reason the bits give, the job's own status text where no bit names one.
TEST(ConsegnaDaStato, TheJobsAndThePrintersStatusBitsTellTheOutcomeAndWhy) {
    using Fase = StatoConsegna::Fase;
    struct Caso {
        bool trovato;
        unsigned long lavoro, stampante;
        const char* testo;
        Fase fase;
        const char* motivo;
    } casi[] = {
        {false, 0, 0, "", Fase::Consegnato, ""},
        {true, JOB_STATUS_PRINTED, 0, "", Fase::Consegnato, ""},
        {true, JOB_STATUS_COMPLETE, PRINTER_STATUS_OFFLINE, "", Fase::Consegnato, ""},
        {true, JOB_STATUS_DELETING | JOB_STATUS_ERROR, 0, "", Fase::NonConsegnato,
         "il lavoro è stato tolto dalla coda di stampa"},
        {true, JOB_STATUS_BLOCKED_DEVQ, 0, "", Fase::NonConsegnato,
         "il driver della stampante non può stampare il lavoro"},
        {true, JOB_STATUS_PAUSED, 0, "", Fase::Fermo, "il lavoro è stato messo in pausa"},
        {true, 0, PRINTER_STATUS_PAUSED, "", Fase::Fermo, "la coda della stampante è in pausa"},
        {true, JOB_STATUS_ERROR | JOB_STATUS_OFFLINE, 0, "", Fase::InCoda,
         "la stampante è spenta o scollegata"},
        {true, JOB_STATUS_PRINTING, PRINTER_STATUS_OFFLINE, "", Fase::InCoda,
         "la stampante è spenta o scollegata"},
        {true, JOB_STATUS_PAPEROUT, 0, "", Fase::InCoda, "nella stampante manca la carta"},
        {true, JOB_STATUS_PRINTING, PRINTER_STATUS_PAPER_JAM, "", Fase::InCoda,
         "nella stampante si è inceppata la carta"},
        {true, JOB_STATUS_ERROR, 0, "Errore - Stampa", Fase::InCoda,
         "la stampante ha segnalato un errore"},
        {true, JOB_STATUS_PRINTING, 0, "In attesa della porta", Fase::InCoda,
         "la coda di stampa riferisce: «In attesa della porta»"},
        {true, JOB_STATUS_PRINTING, 0, "", Fase::InCoda, "la stampante lo sta ancora ricevendo"},
        {true, 0, 0, "", Fase::InCoda, "altri lavori lo precedono nella coda"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::to_string(c.lavoro) + "/" + std::to_string(c.stampante) + " " + c.testo);
        const StatoConsegna s = velmarin::consegnaDaStato(c.trovato, c.lavoro, c.stampante, c.testo);
        EXPECT_EQ(s.fase, c.fase);
        EXPECT_EQ(s.motivo, c.motivo);
    }
}

// GetJob as a queue plays it, call after call: the job there, or gone (it has just been printed).
// A job there asks for room for its record, then fills it; a job gone gets the spooler's answer
// for an id it does not know.
struct CodaRecitata {
    std::vector<bool> presente;     // at each call in turn; the last one holds after
    unsigned long sconosciuto = 0;  // the error for an unknown id (Wine leaves it unset: 0)
    std::size_t chiamate = 0;

    velmarin::RispostaGetJob operator()(std::vector<unsigned char>& buffer) {
        const bool c = presente[std::min(chiamate++, presente.size() - 1)];
        if (!c) return {false, sconosciuto, 0};
        const char testo[] = "In stampa";
        const unsigned long serve = sizeof(JOB_INFO_1A) + sizeof testo;
        if (buffer.size() < serve) return {false, ERROR_INSUFFICIENT_BUFFER, serve};
        auto* info = reinterpret_cast<JOB_INFO_1A*>(buffer.data());
        *info = JOB_INFO_1A{};
        info->Status = JOB_STATUS_PRINTING;
        char* dove = reinterpret_cast<char*>(buffer.data()) + sizeof(JOB_INFO_1A);
        std::memcpy(dove, testo, sizeof testo);
        info->pStatus = dove;
        return {true, ERROR_SUCCESS, serve};
    }
};

// A job that leaves the queue between the size query and the record is a job the queue has done
// with, on Windows (ERROR_INVALID_PARAMETER) as under Wine (no error at all): delivered, never
// "unknown"; only a queue that cannot be asked is.
TEST(LeggiLavoro, AJobGoneAtAnyStepOfTheLookIsDoneWithAndOnlyAQueueThatCannotBeAskedIsUnknown) {
    using Esito = velmarin::LetturaLavoro::Esito;
    struct Caso {
        const char* nome;
        CodaRecitata coda;
        Esito esito;
        std::size_t chiamate;
    } casi[] = {
        {"there", {{true}, ERROR_INVALID_PARAMETER}, Esito::Trovato, 2},
        {"gone before the look, Windows", {{false}, ERROR_INVALID_PARAMETER}, Esito::Sparito, 1},
        {"gone before the look, Wine", {{false}, ERROR_SUCCESS}, Esito::Sparito, 1},
        {"gone between the two calls, Windows", {{true, false}, ERROR_INVALID_PARAMETER},
         Esito::Sparito, 3},
        {"gone between the two calls, Wine", {{true, false}, ERROR_SUCCESS}, Esito::Sparito, 3},
        {"the queue cannot be asked", {{false}, ERROR_ACCESS_DENIED}, Esito::NonSiPuoChiedere, 1},
    };
    for (auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const velmarin::LetturaLavoro l = velmarin::leggiLavoro(std::ref(c.coda));
        EXPECT_EQ(l.esito, c.esito);
        EXPECT_EQ(c.coda.chiamate, c.chiamate);
        if (c.esito == Esito::Trovato) {
            EXPECT_EQ(l.stato, static_cast<unsigned long>(JOB_STATUS_PRINTING));
            EXPECT_EQ(l.testo, "In stampa");
        }
        if (c.esito == Esito::NonSiPuoChiedere) {
            EXPECT_EQ(l.codice, ERROR_ACCESS_DENIED);
        }
        // What the summary hears of it.
        const StatoConsegna s = velmarin::consegnaDaStato(l.esito == Esito::Trovato, l.stato, 0, l.testo);
        if (c.esito == Esito::Sparito) {
            EXPECT_EQ(s.fase, StatoConsegna::Fase::Consegnato);
        }
    }
}

// The job is known by the id that StartDocPrinter gave, once the document is handed over, and is
// followed on a handle of its own after the job's is closed. Windows keeps a job in the queue
// until it is printed; Wine hands it to its print server at EndDocPrinter and knows it no more:
// either way it reads as delivered once the queue has done with it.
TEST_F(PrintServer, ADeliveredJobIsFollowedByItsIdToTheDevice) {
    const std::string titolo = "Tabella Braille su seguito";
    annotaTitolo(titolo);
    const auto h = spooler_.apri(stampante_);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(spooler_.iniziaDocumento(h, titolo).ok());
    ASSERT_TRUE(spooler_.scrivi(h, "seguito\x0c").ok());
    EXPECT_EQ(spooler_.idLavoro(h), 0u) << "no id before the document is handed over";
    ASSERT_TRUE(spooler_.terminaDocumento(h).ok());
    const std::uint32_t id = spooler_.idLavoro(h);
    EXPECT_NE(id, 0u);
    spooler_.chiudi(h);
    StatoConsegna stato{StatoConsegna::Fase::InCoda, {}};
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stato.finale() && std::chrono::steady_clock::now() < limite) {
        stato = spooler_.statoLavoro(stampante_, id);
        if (!stato.finale()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(stato.fase, StatoConsegna::Fase::Consegnato) << stato.motivo;
    EXPECT_EQ(prossimaCattura(), "seguito\x0c");
    // A printer that is not there cannot be asked: that is told, not taken for delivery.
    const StatoConsegna altrove = spooler_.statoLavoro("Nessuna stampante", id);
    EXPECT_EQ(altrove.fase, StatoConsegna::Fase::Ignoto);
    EXPECT_FALSE(altrove.motivo.empty());
}

TEST_F(PrintServer, AJobTheDeviceNeverTakesStaysQueuedWithItsReason) {
    if (sottoWine())
        GTEST_SKIP() << "Wine hands each job to its print server at EndDocPrinter and then knows "
                        "it no more (GetJob finds no job), and gives a CUPS queue no status bits: "
                        "a job that waits at the device, or that the device refused, reads as "
                        "delivered there";
    const auto sorda = ambiente("VELMARIN_TEST_SORDA");
    if (sorda.empty()) GTEST_SKIP() << "no queue whose device never takes a job given";
    const auto h = spooler_.apri(sorda);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(spooler_.iniziaDocumento(h, "Tabella Braille su " + sorda).ok());
    ASSERT_TRUE(spooler_.scrivi(h, "mai ricevuto\x0c").ok());
    ASSERT_TRUE(spooler_.terminaDocumento(h).ok());
    const std::uint32_t id = spooler_.idLavoro(h);
    spooler_.chiudi(h);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const StatoConsegna stato = spooler_.statoLavoro(sorda, id);
    EXPECT_EQ(stato.fase, StatoConsegna::Fase::InCoda);
    EXPECT_FALSE(stato.motivo.empty());
}

}  // namespace
