// Documents laid out in braille: the same content written as DOCX, ODT, EPUB and HTML (the zips
// written here from their XML) gives the same braille; formats not read and damaged documents
// are refused with nothing sent.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>


#include "Deflate.h"
#include "BrailleLouis.h"
#include "FinestraDoppia.h"
#include "FormStampa.h"
#include "LeggiFile.h"
#include "Pdf.h"
#include "DocumentiProva.h"
#include "Processo.h"
#include "Zip.h"

using namespace velmarin;
using namespace velmarin::test;
namespace fs = std::filesystem;

namespace {


BrailleLouis& louis() {
    static BrailleLouis b;
    return b;
}

struct Documenti : ::testing::Test {
    fs::path cartella;
    std::unique_ptr<FinestraDoppia> finestra;
    SpoolerRegistratore spooler;
    IstanzaDoppia istanza;
    std::unique_ptr<FormStampa> form;

    void SetUp() override {
        std::string modello = (fs::temp_directory_path() / "velmarin-documenti-XXXXXX").string();
        cartella = mkdtemp(modello.data());
        spooler.elenco = {"Embosser"};
        spooler.predefinitaDiSistema = "Embosser";
        finestra = std::make_unique<FinestraDoppia>();
        form = std::make_unique<FormStampa>(*finestra, spooler, istanza,
                                            AmbienteApplicazione{cartella.string(), ""});
        form->braille = &louis();
        ASSERT_TRUE(form->Form_Load());
        // The list as the window fills it once painted.
        form->RiempiElencoBraille();
        // The layout of the blocks, on pages without a number line.
        NumerazioneFinestra senzaNumeri;
        senzaNumeri.numeri = "no";
        senzaNumeri.pagineStampa = false;
        finestra->impostaNumerazione(senzaNumeri);
        finestra->sceltaBraille = "Italiano, 6 punti";
        finestra->testi[Controllo::TxtCaratteri] = "20";
        finestra->testi[Controllo::TxtRighe] = "8";
    }
    void TearDown() override { fs::remove_all(cartella); }
    std::string file(const std::string& nome, const std::string& dati) {
        const fs::path p = cartella / nome;
        std::ofstream(p, std::ios::binary) << dati;
        return p.string();
    }
    std::string traduci(const std::string& nome, const std::string& dati) {
        const std::string p = file(nome, dati);
        const std::string uscita = (cartella / (nome + ".brf")).string();
        EXPECT_EQ(form->TraduciInFile(p, uscita, false), EsitoComando::Riuscito)
            << (finestra->box.mostrati.empty() ? "" : finestra->box.mostrati.back().testo);
        return fs::exists(uscita) ? leggiFile(uscita) : "";
    }
};

TEST_F(Documenti, TheSameContentGivesTheSameBrailleFromEveryFormat) {
    const std::string atteso = traduci("lettera.docx", docx());
    // Headings centred or from cell 5, paragraphs indented 2, markers with a hanging indent, the
    // table a row a paragraph, the hard page break a new page.
    EXPECT_EQ(atteso,
              "     .LA CITT(\r\n"
              "\r\n"
              "  .PERCH= COS/ BELLA\r\n"
              "E FORTE5\r\n"
              "\r\n"
              "    .L'UNIVERSIT(\r\n"
              "  .IL LUNED/ !\r\n"
              "APERTA4\r\n\f"
              "- PANE\r\n"
              "  - VINO\r\n"
              "#A4 PRIMO\r\n"
              "  A4 DENTRO\r\n"
              "#B4 SECONDO\r\n"
              "  UNO2 DUE\r\n"
              "  TRE2 QUATTRO\r\n\f"
              "  .FINE4\r\n\f");
    EXPECT_EQ(traduci("pagina.html", html()), atteso);
    EXPECT_EQ(traduci("lettera.odt", odt()), atteso);
    EXPECT_EQ(traduci("libro.epub", epub()), atteso);
    EXPECT_EQ(finestra->box.mostrati.back().testo.rfind("Letto come libro EPUB e tradotto il file ", 0), 0u)
        << finestra->box.mostrati.back().testo;
}

TEST_F(Documenti, ADocumentIsSentAsItsBrailleAndDamagedOnesAreRefusedWithNothingSent) {
    EXPECT_EQ(form->CaricaFileScelto(file("lettera.docx", docx())), EsitoComando::Riuscito);
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_EQ(spooler.lavori[0].dati().rfind("     .LA CITT(\r\n", 0), 0u);
    EXPECT_NE(finestra->box.mostrati.back().testo.find("Letto come documento Word e tradotto in braille"),
              std::string::npos);

    const std::string intero = docx();
    struct Caso {
        const char* nome;
        std::string byte;
        const char* motivo;
    } casi[] = {
        {"troncato.docx", intero.substr(0, intero.size() / 2), "danneggiato o incompleto"},
        {"senza.docx", ScriviZip({{"word/document.xml", std::string("<w:document ") + kW + "><w:body><w:p>"}}),
         "non è XML ben formato"},
        {"crc.docx",
         [&] {
             std::string z = intero;
             z[z.find("La citt")] = 'X';  // the part's bytes no longer match its CRC
             return z;
         }(),
         "è danneggiata"},
        {"bomba.docx",
         [] {
             const std::string zeri(64u << 20, ' ');
             return ScriviZip({{"word/document.xml", zeri, Deflate(zeri)}});
         }(),
         "bomba zip"},
        {"entita.docx",
         ScriviZip({{"word/document.xml",
                     std::string("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">"
                                 "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                 "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                                 "<w:document ") + kW + "><w:body><w:p><w:r><w:t>&c;</w:t></w:r>"
                                 "</w:p></w:body></w:document>"}}),
         "entit"},  // libxml2's own bound on expansion, or the declarations refused
        {"profondo.docx",
         ScriviZip({{"word/document.xml", std::string("<w:document ") + kW + "><w:body>" + [] {
             std::string s;
             for (int i = 0; i < 100000; ++i) s += "<w:sdt>";
             return s;
         }()}}),
         "non è XML ben formato"},
        {"senzaparte.epub",
         ScriviZip({{"mimetype", "application/epub+zip"},
                    {"META-INF/container.xml", "<container><rootfiles><rootfile "
                                               "full-path=\"OEBPS/libro.opf\"/></rootfiles></container>"}}),
         "manca la sua parte OEBPS/libro.opf"},
        {"profondo.html", "<html><body>" + std::string(0, ' ') + [] {
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "<div>";
             return s + "x";
         }(), "annidato troppo"},
        // Read as Latin-1 it would give wrong letters.
        {"codifica.html", "<html><head><meta charset=\"x-nessuna-codifica\"></head><body><p>a\xc1"
                          "</p></body></html>", "insieme di caratteri che Velmarin non sa decodificare"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        spooler.lavori.clear();
        EXPECT_EQ(form->CaricaFileScelto(file(c.nome, c.byte)), EsitoComando::Rifiutato);
        for (const auto& l : spooler.lavori) EXPECT_FALSE(l.terminato);
        EXPECT_NE(finestra->box.mostrati.back().testo.find(c.motivo), std::string::npos)
            << finestra->box.mostrati.back().testo;
    }
}

// A heading never ends a page: it moves to the next one with the first line of its text, and no
// blank line tops that page.
TEST_F(Documenti, AHeadingGoesToTheNextPageWithItsFirstLine) {
    const std::string riempi = "<p>uno due tre quattro cinque sei sette otto nove dieci undici "
                               "dodici tredici quattordici</p>";  // 5 lines of 20 cells, and a blank
    const std::string brf = traduci(
        "titolo.html", "<html><body>" + riempi + "<h2>Un titolo lungo su due righe</h2>"
                       "<p>Testo.</p></body></html>");
    EXPECT_EQ(brf,
              "  UNO DUE TRE\r\nQUATTRO CINQUE SEI\r\nSETTE OTTO NOVE\r\nDIECI UNDICI DODICI\r\n"
              "TREDICI QUATTORDICI\r\n\r\n\f"
              "    .UN TITOLO LUNGO\r\n    SU DUE RIGHE\r\n  .TESTO4\r\n\f");
}

TEST_F(Documenti, TheChooserOffersEverythingFirstThenDocumentsThenText) {
    finestra->selettore.scelte = {""};
    form->cmdCaricaFile_Click();
    ASSERT_EQ(finestra->selettore.richieste.size(), 1u);
    EXPECT_EQ(finestra->selettore.richieste[0].lpstrFilter,
              std::string("Tutti i Files (*.*)\0*.*\0"
                          "Documenti (*.docx;*.odt;*.epub;*.html;*.htm;*.xhtml;*.md;*.markdown;*.pdf)\0"
                          "*.docx;*.odt;*.epub;*.html;*.htm;*.xhtml;*.md;*.markdown;*.pdf\0"
                          "Testo (*.txt;*.brf)\0*.txt;*.brf\0\0", 195));
    EXPECT_EQ(finestra->selettore.richieste[0].nFilterIndex, 1);
}

TEST_F(Documenti, MarkdownGivesTheSameLinesSaveThePageBreakItHasNot) {
    const std::string md = markdown();
    std::string atteso = traduci("lettera.docx", docx());
    // Markdown numbers a nested list as it numbers the outer one, and has no page break.
    atteso.replace(atteso.find("  A4 DENTRO"), 11, "  #A4 DENTRO");
    atteso.replace(atteso.find("\f  .FINE4"), 1, "");
    // Markdown's table writes a header row like any other.
    EXPECT_EQ(traduci("nota.md", md), atteso);
}

TEST_F(Documenti, EmphasisReachesTablesThatWriteItsIndicators) {
    finestra->sceltaBraille = "Inglese UEB, integrale";
    const std::string con = traduci("con.html", "<html><body><p>the <em>cat</em> sat</p></body></html>");
    const std::string senza = traduci("senza.html", "<html><body><p>the cat sat</p></body></html>");
    EXPECT_EQ(senza, "  THE CAT SAT\r\n\f");
    // UEB's italic word indicator, dots 4-6 2.
    EXPECT_EQ(con, "  THE .1CAT SAT\r\n\f");
}

TEST_F(Documenti, APdfIsReadAPageAtATimeItsLinesJoinedIntoParagraphs) {
    const std::string pdf = ScriviPdf({{"Prima riga del testo che", "continua qui.", "", "Altro."},
                                       {"Seconda pagina."}});
    EXPECT_EQ(traduci("lettera.pdf", pdf),
              "  .PRIMA RIGA DEL\r\nTESTO CHE CONTINUA\r\nQUI4\r\n  .ALTRO4\r\n"
              "  .SECONDA PAGINA4\r\n\f");
}

// With the pages' numbers on (the window's defaults): the print page at the left of the number
// line and the braille page at the right; a print page that begins inside a braille page gets a
// separator line of dots 3-6 with its number at the right end.
TEST_F(Documenti, PrintPagesAreNumberedTheSameFromEachFormatThatMarksThem) {
    finestra->impostaNumerazione(NumerazioneFinestra{});
    const std::string dalDocx = traduci("lettera.docx", docx());
    EXPECT_EQ(traduci("lettera.odt", odt()), dalDocx);
    // Page 1 of print and of braille on the first line, its last cell in the last cell.
    EXPECT_EQ(dalDocx.rfind("#A" + std::string(16, ' ') + "#A\r\n     .LA CITT(\r\n", 0), 0u)
        << dalDocx;
    // The hard page break begins print page 2 at the top of a braille page: no separator there.
    EXPECT_NE(dalDocx.find("\f#B" + std::string(16, ' ') + "#D\r\n  .FINE4\r\n\f"),
              std::string::npos)
        << dalDocx;
    EXPECT_EQ(dalDocx.find("-----"), std::string::npos) << dalDocx;

    // A PDF of three pages whose second and third begin inside the first braille page.
    const std::string pdf = ScriviPdf({{"Uno."}, {"Due."}, {"Tre."}});
    EXPECT_EQ(traduci("tre.pdf", pdf), "#A" + std::string(16, ' ') + "#A\r\n  .UNO4\r\n" +
                                           std::string(17, '-') + " #B\r\n  .DUE4\r\n" +
                                           std::string(17, '-') + " #C\r\n  .TRE4\r\n\f");
}

// Without a table, the same number lines in characters of the embosser's code page: the
// numbers in digits, the separator line of hyphens; plain text files stay byte for byte.
TEST_F(Documenti, DocumentsInCharactersCarryTheSameNumberLinesInDigits) {
    finestra->sceltaBraille = kNessunaTraduzione;
    const std::string pdf = ScriviPdf({{"Uno."}, {"Due."}, {"Tre."}});
    const std::string testo = "  Uno.\r\n" + std::string(18, '-') + " 2\r\n  Due.\r\n" +
                              std::string(18, '-') + " 3\r\n  Tre.\r\n";
    const std::string numeri = "1" + std::string(18, ' ') + "1\r\n";
    struct Caso {
        const char* numeri;
        bool fronteRetro;
        std::string attesi;
        const char* nota;
    } casi[] = {
        {"alto", false, numeri + testo + "\f",
         "1 pagina per copia (numero di pagina in alto, dal 1; 7 righe di testo per pagina e una "
         "per il numero)."},
        // Down to the last line; with interpoint a blank page makes the copy even.
        {"basso", true, testo + "\r\n\r\n" + numeri + "\f\f",
         "2 pagine per copia (numero di pagina in basso, dal 1; 7 righe di testo per pagina e una "
         "per il numero; fronte e retro)."},
        // The print page alone still gives the pages a number line.
        {"no", false, "1\r\n" + testo + "\f", "1 pagina per copia."},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.numeri);
        NumerazioneFinestra n;
        n.numeri = c.numeri;
        n.fronteRetro = c.fronteRetro;
        finestra->impostaNumerazione(n);
        spooler.lavori.clear();
        ASSERT_EQ(form->CaricaFileScelto(file("tre.pdf", pdf)), EsitoComando::Riuscito)
            << finestra->box.mostrati.back().testo;
        ASSERT_EQ(spooler.lavori.size(), 1u);
        EXPECT_EQ(spooler.lavori[0].dati(), c.attesi);
        EXPECT_NE(finestra->box.mostrati.back().testo.find(
                      std::string("Letto come PDF e impaginato in caratteri: ") + c.nota),
                  std::string::npos)
            << finestra->box.mostrati.back().testo;
    }

    // Across pages: the print page at the left of each page's number line, the braille page's
    // number on the right-hand pages alone.
    NumerazioneFinestra n;
    n.fronteRetro = true;
    finestra->impostaNumerazione(n);
    spooler.lavori.clear();
    std::vector<std::vector<std::string>> pagine;
    for (int p = 1; p <= 3; ++p) pagine.push_back({"Uno due tre quattro", "cinque sei sette otto"});
    ASSERT_EQ(form->CaricaFileScelto(file("lungo.pdf", ScriviPdf(pagine))), EsitoComando::Riuscito)
        << finestra->box.mostrati.back().testo;
    ASSERT_EQ(spooler.lavori.size(), 1u);
    const std::string riga1 = "  Uno due tre\r\nquattro cinque sei\r\nsette otto\r\n";
    EXPECT_EQ(spooler.lavori[0].dati(),
              numeri + riga1 + std::string(18, '-') + " 2\r\n" + riga1 + "\f3\r\n" + riga1 +
                  "\f");

    // A number that does not fit with its 3 blanks is refused in the words of characters.
    finestra->testi[Controllo::TxtCaratteri] = "10";
    n.primaPagina = "999999999";
    finestra->impostaNumerazione(n);
    spooler.lavori.clear();
    EXPECT_EQ(form->CaricaFileScelto(file("tre.pdf", pdf)), EsitoComando::Rifiutato);
    for (const auto& l : spooler.lavori) EXPECT_FALSE(l.terminato);
    EXPECT_NE(finestra->box.mostrati.back().testo.find(
                  "il numero di pagina 999999999 non entra nella riga di 10 caratteri: con i 3 "
                  "spazi che lo precedono e il numero della pagina di stampa 1 ne servono 13"),
              std::string::npos)
        << finestra->box.mostrati.back().testo;
    finestra->testi[Controllo::TxtCaratteri] = "20";
    n.primaPagina = "1";
    finestra->impostaNumerazione(n);

    // A document of no text: no page holds a number line alone, and nothing is sent.
    spooler.lavori.clear();
    EXPECT_EQ(form->CaricaFileScelto(file("vuoto.html", "<html><body></body></html>")),
              EsitoComando::Rifiutato);
    for (const auto& l : spooler.lavori) EXPECT_FALSE(l.terminato);
    EXPECT_NE(finestra->box.mostrati.back().testo.find("una pagina non porta il solo numero"),
              std::string::npos)
        << finestra->box.mostrati.back().testo;

    // A text file without a table goes out as ever, its lines and the form feed, no number line.
    spooler.lavori.clear();
    const std::string righe = "prima riga\r\nseconda\r\n";
    ASSERT_EQ(form->CaricaFileScelto(file("testo.txt", righe)), EsitoComando::Riuscito);
    ASSERT_EQ(spooler.lavori.size(), 1u);
    EXPECT_EQ(spooler.lavori[0].dati(), righe + "\f");
}

TEST_F(Documenti, TheWordsAreLiblouissOwnTranslationOfTheSameParagraph) {
    const std::string frase = "Il 25 aprile 2024 l’università di Padova è aperta dal lunedì al venerdì.";
    finestra->testi[Controllo::TxtCaratteri] = "200";
    const std::string brf = traduci("frase.html", "<html><body><h3>" + frase + "</h3></body></html>");
    Processo p;
    p.argomenti = {VELMARIN_LOU_TRANSLATE, "-f", std::string("en-us-brf.dis,") +
                   "/usr/share/liblouis/tables/it.tbl," + VELMARIN_REGOLE_ITALIANO_FILE};
    p.ingresso = frase;
    const EsitoProcesso e = esegui(p);
    ASSERT_EQ(e.stato, 0) << e.errori;
    std::string attesa = e.uscita;
    while (!attesa.empty() && (attesa.back() == '\n' || attesa.back() == '\r')) attesa.pop_back();
    // A lower heading from cell 5, on a page of its own.
    EXPECT_EQ(brf, "    " + attesa + "\r\n\f");
}

}  // namespace
