// "Carica File", "Stampa Tabella", start-up and "Chiudi" with the braille translation: the
// window double, a recording spooler and the real liblouis.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>

#include <filesystem>
#include <fstream>
#include <memory>

#include "BrailleLouis.h"
#include "FinestraDoppia.h"
#include "FormStampa.h"
#include "LeggiFile.h"

using namespace velmarin;
using namespace velmarin::test;
namespace fs = std::filesystem;

namespace {

struct Cartella {
    fs::path percorso;
    Cartella() {
        std::string modello = (fs::temp_directory_path() / "velmarin-braille-XXXXXX").string();
        percorso = mkdtemp(modello.data());
    }
    ~Cartella() { fs::remove_all(percorso); }
};

BrailleLouis& louis() {
    static BrailleLouis b;
    return b;
}

struct FormBraille : ::testing::Test {
    Cartella app, lavoro;
    std::unique_ptr<FinestraDoppia> finestra;
    SpoolerRegistratore spooler;
    IstanzaDoppia istanza;
    std::unique_ptr<FormStampa> form;
    fs::path iniziale = fs::current_path();

    void SetUp() override {
        spooler.elenco = {"Embosser"};
        spooler.predefinitaDiSistema = "Embosser";
        fs::current_path(lavoro.percorso);
        avvia();
    }
    void TearDown() override { fs::current_path(iniziale); }

    // A start of the program: a new window, its settings read, and the list filled as the window
    // fills it once painted (unless `riempi` is false).
    void avvia(bool riempi = true) {
        form.reset();
        finestra = std::make_unique<FinestraDoppia>();
        form = std::make_unique<FormStampa>(*finestra, spooler, istanza,
                                            AmbienteApplicazione{app.percorso.string(), ""});
        form->braille = &louis();
        ASSERT_TRUE(form->Form_Load());
        if (riempi) form->RiempiElencoBraille();
    }
    std::string file(const std::string& nome, const std::string& dati) {
        const fs::path p = lavoro.percorso / nome;
        std::ofstream(p, std::ios::binary) << dati;
        return p.string();
    }
    std::string ini() const { return leggiFile(app.percorso / "Velmarin.ini"); }
    std::vector<std::string> testi() const {
        std::vector<std::string> t;
        for (const auto& b : finestra->box.mostrati) t.push_back(b.testo);
        return t;
    }
};

const std::string kConferma =
    "Assicurarsi che la stampante sia accesa.\r\nPremere Invio per iniziare, Esc per annullare.";

TEST_F(FormBraille, TheListOffersTheTablesAfterNoTranslationWhichIsShownAtFirst) {
    ASSERT_GT(finestra->tabelleBraille.size(), 100u);
    EXPECT_EQ(finestra->tabelleBraille[0], "Italiano, 6 punti");
    EXPECT_EQ(finestra->sceltaBraille, "Nessuna traduzione");
}

TEST_F(FormBraille, UntilTheTablesAreKnownTheListShowsTheKeptTableOrSaysItIsLooking) {
    avvia(false);
    EXPECT_EQ(finestra->tabelleBraille, std::vector<std::string>{"Ricerca delle tabelle…"});
    EXPECT_EQ(finestra->sceltaBraille, "Ricerca delle tabelle…");
    form->RiempiElencoBraille();
    ASSERT_GT(finestra->tabelleBraille.size(), 100u);
    EXPECT_EQ(finestra->sceltaBraille, "Nessuna traduzione");

    // A table kept in the settings is shown at start, and a file sent before the list is filled
    // is translated with it.
    std::ofstream(app.percorso / "Velmarin.ini", std::ios::binary)
        << "TabellaBraille=language:it type:literary dots:6 region:it\r\n"
           "FileTabellaBraille=/usr/share/liblouis/tables/it.tbl\r\n";
    avvia(false);
    EXPECT_EQ(finestra->tabelleBraille,
              (std::vector<std::string>{"Italiano, 6 punti", "Ricerca delle tabelle…"}));
    EXPECT_EQ(finestra->sceltaBraille, "Italiano, 6 punti");
    EXPECT_EQ(form->CaricaFileScelto(file("ciao.txt", "ciao\n")), EsitoComando::Riuscito);
    ASSERT_EQ(finestra->box.mostrati.size(), 2u);
    EXPECT_NE(finestra->box.mostrati[1].testo.find(
                  "Tradotto in braille con la tabella Italiano, 6 punti (it.tbl)"),
              std::string::npos)
        << finestra->box.mostrati[1].testo;
    form->RiempiElencoBraille();
    ASSERT_GT(finestra->tabelleBraille.size(), 100u);
    EXPECT_EQ(finestra->sceltaBraille, "Italiano, 6 punti");

    // "Nessuna traduzione" chosen meanwhile stays chosen.
    avvia(false);
    finestra->sceltaBraille = "Nessuna traduzione";
    form->RiempiElencoBraille();
    EXPECT_EQ(finestra->sceltaBraille, "Nessuna traduzione");
}

TEST_F(FormBraille, ATextFileIsTranslatedForEachCopyAndTheSummaryNamesTableAndPages) {
    finestra->sceltaBraille = "Italiano, 6 punti";
    finestra->testi[Controllo::TxtCaratteri] = "12";
    finestra->testi[Controllo::TxtRighe] = "2";
    finestra->testi[Controllo::txtCopie] = "2";
    const std::string p = file("testo.txt", "precipitevolissimevolmente e poi\r\nsì ñ\r\n");
    EXPECT_EQ(form->CaricaFileScelto(p), EsitoComando::Riuscito);

    // By default each page's number on its first line, right-aligned, which leaves one line of
    // text on a page of 2.
    ASSERT_EQ(spooler.lavori.size(), 2u);
    for (const auto& job : spooler.lavori) {
        EXPECT_EQ(job.dati(), "          #A\r\nPRECIPITEVO-\r\n\f          #B\r\nLISSIMEVOL-\r\n\f"
                              "          #C\r\nMENTE E POI\r\n\f          #D\r\nS/\r\n\f");
        EXPECT_TRUE(job.terminato);
    }
    // The confirmation, the summary, then what the braille lacks.
    EXPECT_EQ(testi(), (std::vector<std::string>{
                           kConferma,
                           "Caricato il file " + p + "\r\ne inviato alla stampante Embosser.\r\n"
                           "Stampate 2 copie.\r\nTradotto in braille con la tabella Italiano, 6 "
                           "punti (it.tbl), codice dell'embosser en-us-brf.dis: 4 pagine per copia "
                           "(numero di pagina in alto, dal 1; 1 riga di testo per pagina e una per "
                           "il numero).",
                           "Nella traduzione in braille è stato tralasciato 1 carattere che la "
                           "tabella Italiano, 6 punti (it.tbl) non conosce: «ñ» (U+00F1)."}));
    EXPECT_EQ(finestra->box.mostrati[2].icona, Icona::Avviso);
}

TEST_F(FormBraille, DeviceReadyFilesAndTheCharacterTableAreNeverTranslated) {
    finestra->sceltaBraille = "Italiano, 6 punti";
    const std::string pronto = "\x1b" "A\r\nciao\r\n";
    EXPECT_EQ(form->CaricaFileScelto(file("pronto.prn", pronto)), EsitoComando::Riuscito);
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_EQ(spooler.lavori[0].dati(), pronto);

    EXPECT_EQ(form->CmdStampa_Click(), EsitoComando::Riuscito);
    ASSERT_EQ(spooler.lavori.size(), 2u);
    EXPECT_EQ(spooler.lavori[1].dati().size(), 1938u);
}

TEST_F(FormBraille, LayoutValuesThatCannotMakeABraillePageAreRefusedBeforeAnyJob) {
    finestra->sceltaBraille = "Italiano, 6 punti";
    const std::string p = file("testo.txt", "ciao\n");
    struct Caso {
        const char* caratteri;
        const char* righe;
        const char* messaggio;
    } casi[] = {
        {"abc", "25", "Nella casella caratteri, devi immettere solo numeri."},
        {"40", "", "Nella casella righe, devi immettere solo numeri."},
        {"9.4", "25",
         "Con la traduzione in braille, i caratteri per riga devono essere almeno 10 e al "
         "massimo 200."},
        {"200.6", "25",
         "Con la traduzione in braille, i caratteri per riga devono essere almeno 10 e al "
         "massimo 200."},
        {"40", "0.4",
         "Con la traduzione in braille, le righe per pagina devono essere almeno 1 e al "
         "massimo 1000."},
        {"40", "-3",
         "Con la traduzione in braille, le righe per pagina devono essere almeno 1 e al "
         "massimo 1000."},
        {"40", "1",
         "Con il numero di pagina, le righe per pagina devono essere almeno 2: una porta il "
         "numero."},
    };
    for (const auto& c : casi) {
        finestra->box.mostrati.clear();
        finestra->testi[Controllo::TxtCaratteri] = c.caratteri;
        finestra->testi[Controllo::TxtRighe] = c.righe;
        EXPECT_EQ(form->CaricaFileScelto(p), EsitoComando::Rifiutato) << c.caratteri << " " << c.righe;
        EXPECT_EQ(testi(), (std::vector<std::string>{kConferma, c.messaggio}));
    }
    EXPECT_TRUE(spooler.lavori.empty());
    // The first page's number as typed in its box.
    for (const char* prima : {"0", "", "1.5", "-2", "1000000000", "uno"}) {
        finestra->box.mostrati.clear();
        finestra->testi[Controllo::TxtCaratteri] = "40";
        finestra->testi[Controllo::TxtRighe] = "25";
        NumerazioneFinestra n;
        n.primaPagina = prima;
        finestra->impostaNumerazione(n);
        EXPECT_EQ(form->CaricaFileScelto(p), EsitoComando::Rifiutato) << prima;
        EXPECT_EQ(testi(), (std::vector<std::string>{
                               kConferma, "Il numero della prima pagina deve essere un numero "
                                          "intero da 1 a 999999999."}));
    }
    EXPECT_TRUE(spooler.lavori.empty());
    // The bounds themselves make a page: 10 cells, 1 line (9.5 rounds to the even 10), without
    // a number line.
    finestra->impostaNumerazione({"no", true, " 7 ", false});
    finestra->testi[Controllo::TxtCaratteri] = "9.5";
    finestra->testi[Controllo::TxtRighe] = "1";
    EXPECT_EQ(form->CaricaFileScelto(p), EsitoComando::Riuscito);
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_EQ(spooler.lavori[0].dati(), "CIAO\r\n\f");
}

TEST_F(FormBraille, TheChoiceIsKeptAsItsQueryAndFileAndATableGoneIsToldOnce) {
    finestra->sceltaBraille = "Inglese UEB, abbreviato";
    form->CmdChiudi_Click();
    EXPECT_EQ(ini().substr(0, ini().find("DefaultPath=")),
              "TabellaBraille=language:en type:literary contraction:full system:ueb grade:2 "
              "region:en\r\nFileTabellaBraille=/usr/share/liblouis/tables/en-ueb-g2.ctb\r\n");
    avvia();
    EXPECT_EQ(finestra->sceltaBraille, "Inglese UEB, abbreviato");
    EXPECT_TRUE(finestra->box.mostrati.empty());

    // The file renamed by a later liblouis: the query finds the table that stands for it.
    std::ofstream(app.percorso / "Velmarin.ini", std::ios::binary)
        << "TabellaBraille=language:it type:literary dots:6\r\nFileTabellaBraille="
           "/usr/share/liblouis/tables/it-it-literary.utb\r\n";
    avvia();
    EXPECT_EQ(finestra->sceltaBraille, "Italiano, 6 punti");

    // Gone altogether: told at the start, "Nessuna traduzione" shown and kept by "Chiudi".
    std::ofstream(app.percorso / "Velmarin.ini", std::ios::binary)
        << "TabellaBraille=language:xx\r\nFileTabellaBraille=/usr/share/liblouis/tables/xx.ctb\r\n"
           "CodiceBraille=de-de.dis\r\n";
    avvia();
    EXPECT_EQ(finestra->sceltaBraille, "Nessuna traduzione");
    EXPECT_EQ(testi(), (std::vector<std::string>{
                           "La tabella braille scelta l'ultima volta non c'è più:\r\n"
                           "/usr/share/liblouis/tables/xx.ctb (language:xx).\r\nI file di testo "
                           "vengono inviati senza traduzione (\"Nessuna traduzione\"); un'altra "
                           "tabella si sceglie nell'elenco Braille."}));
    form->CmdChiudi_Click();
    EXPECT_EQ(ini().find("TabellaBraille"), std::string::npos) << ini();
    EXPECT_EQ(ini().substr(0, ini().find("DefaultPath=")), "CodiceBraille=de-de.dis\r\n")
        << "the embosser's code kept as it was";
    avvia();
    EXPECT_TRUE(finestra->box.mostrati.empty()) << "told once";
}

TEST_F(FormBraille, TheEmbossersCodeOfTheSettingsMakesTheBytes) {
    std::ofstream(app.percorso / "Velmarin.ini", std::ios::binary) << "CodiceBraille=de-de.dis\r\n";
    avvia();
    finestra->impostaNumerazione({"no", true, "1", false});
    finestra->sceltaBraille = "Italiano, 6 punti";
    // "?" is dots 2-6, which BRF sends as "5" and de-de.dis as "?".
    EXPECT_EQ(form->CaricaFileScelto(file("t.txt", "a?")), EsitoComando::Riuscito);
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_EQ(spooler.lavori[0].dati(), "a?\r\n\f");

    form->CodiceBraille = "text_nabcc.dis";
    finestra->sceltaBraille = "Italiano informatico, 8 punti";
    EXPECT_EQ(form->CaricaFileScelto(file("t.txt", "A")), EsitoComando::Riuscito);
    ASSERT_EQ(spooler.lavori.size(), 2u);
    EXPECT_EQ(spooler.lavori[1].dati(), "A\r\n\f") << "capital A is dots 1-7 in 8-dot NABCC";
}

TEST_F(FormBraille, APageNumberThatDoesNotFitStopsTheJobWithItsReason) {
    finestra->sceltaBraille = "Italiano, 6 punti";
    finestra->testi[Controllo::TxtCaratteri] = "10";
    finestra->impostaNumerazione({"alto", true, "999999999", false});
    const std::string p = file("testo.txt", "ciao\n");
    EXPECT_EQ(form->CaricaFileScelto(p), EsitoComando::Rifiutato);
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_TRUE(spooler.lavori[0].annullato) << "withdrawn, not sent";
    EXPECT_EQ(testi(), (std::vector<std::string>{
                           kConferma, "Impossibile tradurre in braille il file " + p +
                                          ": il numero di pagina 999999999 non entra nella riga "
                                          "di 10 celle: con le 3 celle vuote che lo precedono "
                                          "ne servono 13.\r\nIl file non è stato inviato alla "
                                          "stampante."}));
}

TEST_F(FormBraille, ThePagesNumbersAreKeptOnlyOnceChangedAndAnUnknownValueIsToldOnce) {
    const std::string senza = "DefaultPath=/d/\r\nRighe=25\r\nCaratteri=30\r\n";
    std::ofstream(app.percorso / "Velmarin.ini", std::ios::binary) << senza;
    avvia();
    EXPECT_EQ(finestra->numerazione(), NumerazioneFinestra{});
    form->CmdChiudi_Click();
    EXPECT_EQ(ini(), senza) << "a file without them stays as it is";

    // One changed: that one alone is written; then all, and read back.
    avvia();
    NumerazioneFinestra n;
    n.fronteRetro = true;
    finestra->impostaNumerazione(n);
    form->CmdChiudi_Click();
    EXPECT_EQ(ini(), "FronteRetro=si\r\n" + senza);
    avvia();
    EXPECT_EQ(finestra->numerazione(), n);
    const NumerazioneFinestra tutti{"basso", false, "51", true};
    finestra->impostaNumerazione(tutti);
    form->CmdChiudi_Click();
    EXPECT_EQ(ini(), "NumeriPagina=basso\r\nPagineStampa=no\r\nPrimaPagina=51\r\nFronteRetro=si\r\n" +
                         senza);
    avvia();
    EXPECT_EQ(finestra->numerazione(), tutti);
    EXPECT_TRUE(finestra->box.mostrati.empty());

    // Values it does not know: told once at the start, the defaults used and then kept.
    std::ofstream(app.percorso / "Velmarin.ini", std::ios::binary)
        << "NumeriPagina=sinistra\r\nPagineStampa=forse\r\nPrimaPagina=0\r\nFronteRetro=si\r\n";
    avvia();
    EXPECT_EQ(finestra->numerazione(), (NumerazioneFinestra{"alto", true, "1", true}));
    EXPECT_EQ(testi(), (std::vector<std::string>{
                           "Il file delle impostazioni:\r\n" + (app.percorso / "Velmarin.ini").string() +
                           "\r\nha per i numeri delle pagine braille dei valori che Velmarin non "
                           "conosce:\r\nNumeriPagina=sinistra (valori: alto, basso, no)\r\n"
                           "PagineStampa=forse (valori: si, no)\r\nPrimaPagina=0 (valori: un "
                           "numero intero da 1 a 999999999)\r\nVerranno usati i valori "
                           "predefiniti."}));
    form->CmdChiudi_Click();
    EXPECT_EQ(ini().substr(0, ini().find("DefaultPath=")),
              "NumeriPagina=alto\r\nPagineStampa=si\r\nPrimaPagina=1\r\nFronteRetro=si\r\n");
    avvia();
    EXPECT_TRUE(finestra->box.mostrati.empty()) << "told once";
}

TEST_F(FormBraille, InterpointCopiesEachStartOnARightHandPage) {
    finestra->sceltaBraille = "Italiano, 6 punti";
    finestra->testi[Controllo::TxtCaratteri] = "10";
    finestra->testi[Controllo::TxtRighe] = "3";
    finestra->testi[Controllo::txtCopie] = "2";
    finestra->impostaNumerazione({"alto", true, "1", true});
    // Three pages of text: a blank fourth makes each copy even.
    EXPECT_EQ(form->CaricaFileScelto(file("t.txt", "a\nb\nc\nd\ne\n")), EsitoComando::Riuscito);
    ASSERT_EQ(spooler.lavori.size(), 2u);
    const std::string copia = "        #A\r\nA\r\nB\r\n\f\r\nC\r\nD\r\n\f        #C\r\nE\r\n\f\f";
    EXPECT_EQ(spooler.lavori[0].dati(), copia);
    EXPECT_EQ(spooler.lavori[1].dati(), copia);
    EXPECT_NE(testi().at(1).find("4 pagine per copia (numero di pagina in alto, dal 1; 2 righe di "
                                 "testo per pagina e una per il numero; fronte e retro)."),
              std::string::npos)
        << testi().at(1);
}

TEST_F(FormBraille, AFileWithoutTextGivesNoPageAndNoJob) {
    finestra->sceltaBraille = "Italiano, 6 punti";
    const std::string p = file("vuoto.txt", "");
    EXPECT_EQ(form->CaricaFileScelto(p), EsitoComando::Rifiutato);
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_TRUE(spooler.lavori[0].annullato) << "withdrawn, not sent empty";
    EXPECT_EQ(testi().back(), "Impossibile tradurre in braille il file " + p +
                                  ": non ha testo, e una pagina non porta il solo numero: non "
                                  "c'è nessuna pagina da stampare.\r\nIl file non è stato "
                                  "inviato alla stampante.");
    // Without a number line, as before, one blank page.
    finestra->impostaNumerazione({"no", true, "1", false});
    EXPECT_EQ(form->CaricaFileScelto(p), EsitoComando::Riuscito);
    ASSERT_EQ(spooler.lavori.size(), 2u);
    EXPECT_EQ(spooler.lavori[1].dati(), "\f");
}

// The real translation, with every question to it counted.
struct BrailleContato : Braille {
    int domande = 0;
    void preparaElenco(std::function<void()> pronto) override {
        ++domande;
        louis().preparaElenco(std::move(pronto));
    }
    std::vector<TabellaBraille> tabelle() override {
        ++domande;
        return louis().tabelle();
    }
    std::optional<TabellaBraille> ritrovaSubito(const std::string& r, const std::string& f) override {
        ++domande;
        return louis().ritrovaSubito(r, f);
    }
    std::optional<TabellaBraille> ritrova(const std::string& r, const std::string& f) override {
        ++domande;
        return louis().ritrova(r, f);
    }
    std::optional<TabellaBraille> cerca(const std::string& nome) override {
        ++domande;
        return louis().cerca(nome);
    }
    std::unique_ptr<TraduzioneBraille> prepara(const TabellaBraille& t, const UscitaBraille& u,
                                               PaginaBraille p, std::string& errore) override {
        ++domande;
        return louis().prepara(t, u, p, errore);
    }
    std::unique_ptr<TraduzioneBraille> preparaCaratteri(PaginaBraille p,
                                                        const PaginaCodici& c) override {
        ++domande;
        return louis().preparaCaratteri(p, c);
    }
};

TEST_F(FormBraille, OnTheCommandLineOnlyACommandThatTranslatesLooksForTheKeptTable) {
    const std::string conservata = "TabellaBraille=language:it type:literary dots:6 region:it\r\n"
                                   "FileTabellaBraille=/usr/share/liblouis/tables/it.tbl\r\n";
    std::ofstream(app.percorso / "Velmarin.ini", std::ios::binary) << conservata;
    BrailleContato contato;
    auto comandi = [&] {
        form.reset();
        finestra = std::make_unique<FinestraDoppia>();
        finestra->senzaElenco = true;
        form = std::make_unique<FormStampa>(*finestra, spooler, istanza,
                                            AmbienteApplicazione{app.percorso.string(), ""});
        form->braille = &contato;
        form->sceltaBrailleAlBisogno = true;
        ASSERT_TRUE(form->Form_Load());
    };
    comandi();
    EXPECT_EQ(form->CmdStampa_Click(), EsitoComando::Riuscito);
    EXPECT_EQ(form->CaricaFileScelto(file("pronto.prn", "\x1b" "A\r\n")), EsitoComando::Riuscito);
    EXPECT_EQ(contato.domande, 0) << "the table and a device-ready file need no braille table";
    form->CmdChiudi_Click();
    EXPECT_EQ(ini().substr(0, ini().find("DefaultPath=")), conservata) << "kept as it was";

    comandi();
    EXPECT_EQ(form->CaricaFileScelto(file("testo.txt", "ciao\n")), EsitoComando::Riuscito);
    EXPECT_GT(contato.domande, 0);
    EXPECT_NE(finestra->box.mostrati.back().testo.find("Italiano, 6 punti (it.tbl)"),
              std::string::npos)
        << finestra->box.mostrati.back().testo;
}

}  // namespace

namespace {

// AddressSanitizer holds freed memory back for a while (its quarantine): there the peak measures
// the quarantine, not Velmarin.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoriaMisurabile = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoriaMisurabile = false;
#else
constexpr bool kMemoriaMisurabile = true;
#endif
#else
constexpr bool kMemoriaMisurabile = true;
#endif

using Traduci = FormBraille;

// Two runs into one file at once: each says what it did, and the file is one whole translation.
TEST_F(Traduci, TwoRunsIntoOneFileAtOnceEachLeaveAWholeTranslation) {
    std::string lungo, breve = "breve\r\n";
    while (lungo.size() < 4 * 64 * 1024) lungo += "la città è bella\r\n";
    const std::string a = file("a.txt", lungo), b = file("b.txt", breve);
    const std::string uscita = (lavoro.percorso / "stesso.brf").string();
    // What each makes alone, and how many times the first asks its progress box.
    form->ritardoAvanzamento = std::chrono::milliseconds(0);
    ASSERT_EQ(form->TraduciInFile(a, uscita, false), EsitoComando::Riuscito);
    const std::string soloA = leggiFile(uscita);
    const int domande = finestra->avanzamentoDoppio.domande;
    ASSERT_EQ(form->TraduciInFile(b, uscita, false), EsitoComando::Riuscito);
    const std::string soloB = leggiFile(uscita);
    ASSERT_NE(soloA, soloB);
    fs::remove(uscita);

    // The second run begins and ends while the first is halfway through.
    FinestraDoppia altraFinestra;
    FormStampa altro(altraFinestra, spooler, istanza,
                     AmbienteApplicazione{app.percorso.string(), ""});
    altro.braille = &louis();
    ASSERT_TRUE(altro.Form_Load());
    EsitoComando esitoAltro = EsitoComando::Imprevisto;
    finestra->box.mostrati.clear();
    // Near its end, while the translation is being written.
    const int quando = domande - 2;
    finestra->avanzamentoDoppio.domande = 0;
    finestra->avanzamentoDoppio.aOgniDomanda = [&] {
        if (finestra->avanzamentoDoppio.domande != quando) return;
        esitoAltro = altro.TraduciInFile(b, uscita, false);
        EXPECT_TRUE(leggiFile(uscita) == soloB) << "the second run's file is not whole";
    };
    EXPECT_EQ(form->TraduciInFile(a, uscita, false), EsitoComando::Riuscito);
    EXPECT_GE(finestra->avanzamentoDoppio.domande, quando);
    EXPECT_GT(quando, 6) << "the examination's questions and the translation's";
    EXPECT_EQ(esitoAltro, EsitoComando::Riuscito);
    const std::string infine = leggiFile(uscita);
    EXPECT_TRUE(infine == soloA) << infine.size() << " bytes, against " << soloA.size() << " and "
                                 << soloB.size();
    ASSERT_EQ(finestra->box.mostrati.size(), 1u);
    EXPECT_EQ(finestra->box.mostrati[0].testo.rfind("Tradotto il file " + a, 0), 0u);
    ASSERT_FALSE(altraFinestra.box.mostrati.empty());
    EXPECT_EQ(altraFinestra.box.mostrati.back().testo.rfind("Tradotto il file " + b, 0), 0u);
    // Nothing of either run is left beside it.
    std::vector<std::string> nomi;
    for (const auto& voce : fs::directory_iterator(lavoro.percorso))
        nomi.push_back(voce.path().filename().string());
    std::sort(nomi.begin(), nomi.end());
    EXPECT_EQ(nomi, (std::vector<std::string>{"a.txt", "b.txt", "stesso.brf"}));
}

// A paragraph is translated and laid out in pieces: memory is the same whatever its length, as
// the sender's is for a line of any length.
TEST_F(Traduci, ALineOfAnyLengthIsTranslatedInBoundedMemory) {
    std::string parole;
    while (parole.size() < (32u << 20)) parole += "la città è bella ";
    const std::string p = file("lungo.txt", parole);
    parole = {};
    const std::string uscita = (lavoro.percorso / "lungo.brf").string();
    rusage prima{}, dopo{};
    getrusage(RUSAGE_SELF, &prima);
    ASSERT_EQ(form->TraduciInFile(p, uscita, false), EsitoComando::Riuscito);
    getrusage(RUSAGE_SELF, &dopo);
    if (kMemoriaMisurabile) {
        EXPECT_LT(dopo.ru_maxrss - prima.ru_maxrss, 16 * 1024) << "peak resident memory grew (KiB)";
    }
    // Every character one cell (è, à are one in Italian braille), CR LF after each line of 40.
    EXPECT_GT(fs::file_size(uscita), fs::file_size(p) * 9 / 10);
}

TEST_F(Traduci, WhatCannotBeReadOrReplacedIsToldAsAFileNotWritten) {
    const std::string manca = (lavoro.percorso / "manca.txt").string();
    const std::string uscita = (lavoro.percorso / "manca.brf").string();
    EXPECT_EQ(form->TraduciInFile(manca, uscita, false), EsitoComando::ErroreFile);
    ASSERT_EQ(finestra->box.mostrati.size(), 1u);
    EXPECT_EQ(finestra->box.mostrati[0].testo,
              "Impossibile leggere il file " + manca + " (percorso inesistente).\r\nIl file " +
                  uscita + " non è stato scritto.");

    // A read-only file is the user's "do not change this": it stays, with its mode.
    const std::string testo = file("testo.txt", "ciao\r\n");
    const std::string protetto = file("protetto.brf", "mio");
    const auto sola = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(protetto, sola);
    finestra->box.mostrati.clear();
    EXPECT_EQ(form->TraduciInFile(testo, protetto, false), EsitoComando::ErroreFile);
    EXPECT_EQ(leggiFile(protetto), "mio");
    EXPECT_EQ(fs::status(protetto).permissions(), sola);
    ASSERT_EQ(finestra->box.mostrati.size(), 1u);
    EXPECT_EQ(finestra->box.mostrati[0].testo,
              "Impossibile scrivere il file " + protetto + " (il file è in sola lettura).");
}

}  // namespace
