// The readers' blocks themselves: every print page boundary each format marks is kept, where it
// falls, and a page that begins inside a paragraph is marked after that paragraph.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>


#include "Deflate.h"
#include "Lettori.h"
#include "PaginaCodici.h"
#include "Pdf.h"
#include "Zip.h"

using namespace velmarin;
using namespace velmarin::test;
namespace fs = std::filesystem;

namespace {

// The blocks as one line each: "T1 testo", "P testo", "V2 - testo", "S" (page break),
// "N 3" (print page 3).
struct Registro : DestinazioneDocumento {
    std::vector<std::string> righe;
    void blocco(const Blocco& b) override {
        std::string r;
        switch (b.tipo) {
        case TipoBlocco::Titolo: r = "T" + std::to_string(b.livello); break;
        case TipoBlocco::Paragrafo: r = "P"; break;
        case TipoBlocco::Voce: r = "V" + std::to_string(b.livello); break;
        case TipoBlocco::SaltoPagina: righe.push_back("S"); return;
        case TipoBlocco::PaginaStampa: righe.push_back("N " + b.numero); return;
        }
        r += ' ';
        for (const Pezzo& p : b.pezzi)
            for (const char32_t c : p.testo) r += CarattereInUtf8(c);
        righe.push_back(r);
    }
};

std::vector<std::string> leggi(const std::string& nome, const std::string& byte, Formato f) {
    const fs::path p = fs::temp_directory_path() / ("velmarin-lettori-" + nome);
    std::ofstream(p, std::ios::binary) << byte;
    Registro r;
    EXPECT_EQ(LeggiDocumento(p.string(), f, r), "");
    fs::remove(p);
    return r.righe;
}

TEST(Lettori, EveryPrintPageBoundaryIsKeptWhereItFalls) {
    const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    EXPECT_EQ(leggi("a.docx",
                    ScriviZip({{"word/document.xml",
                                "<w:document " + w + "><w:body><w:p><w:r><w:t>uno</w:t>"
                                "<w:lastRenderedPageBreak/><w:t> due</w:t></w:r></w:p>"
                                "<w:p><w:r><w:br w:type=\"page\"/><w:t>tre</w:t></w:r></w:p>"
                                "</w:body></w:document>"}}),
                    Formato::Docx),
              (std::vector<std::string>{"N 1", "P uno due", "N ", "S", "N ", "P tre"}));
    EXPECT_EQ(leggi("a.odt",
                    ScriviZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                               {"content.xml",
                                "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
                                "<text:p>uno</text:p><text:soft-page-break/><text:p>due</text:p>"
                                "</office:text></office:body></office:document-content>"}}),
                    Formato::Odt),
              (std::vector<std::string>{"N 1", "P uno", "N ", "P due"}));
    EXPECT_EQ(leggi("a.html",
                    "<html><body><p>uno</p><span epub:type=\"pagebreak\" title=\"ii\"></span>"
                    "<p>due</p><div role=\"doc-pagebreak\" aria-label=\"3\"></div></body></html>",
                    Formato::Html),
              (std::vector<std::string>{"P uno", "N ii", "P due", "N 3"}));
    EXPECT_EQ(leggi("a.pdf", ScriviPdf({{"uno"}, {"due"}}), Formato::Pdf),
              (std::vector<std::string>{"N 1", "P uno", "N 2", "P due"}));
}

// The bounds hold on every platform the readers are built on: a zip bomb, XML nested too deep,
// entities that expand, a zip cut short.
TEST(Lettori, HostileDocumentsEndWithTheirProblemNamed) {
    const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const std::string zeri(64u << 20, ' ');
    std::string profondo = "<w:document " + w + "><w:body>";
    for (int i = 0; i < 100000; ++i) profondo += "<w:sdt>";
    const std::string intero = ScriviZip({{"word/document.xml", "<w:document " + w +
        "><w:body><w:p><w:r><w:t>uno due tre quattro</w:t></w:r></w:p></w:body></w:document>"}});
    const struct {
        const char* nome;
        std::string byte;
        Formato formato;
        const char* motivo;
    } casi[] = {
        {"troncato.docx", intero.substr(0, intero.size() / 2), Formato::Docx, "danneggiato o incompleto"},
        {"bomba.docx", ScriviZip({{"word/document.xml", zeri, Deflate(zeri)}}), Formato::Docx,
         "bomba zip"},
        {"profondo.docx", ScriviZip({{"word/document.xml", profondo}}), Formato::Docx,
         "non è XML ben formato"},
        {"entita.docx",
         ScriviZip({{"word/document.xml",
                     "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">"
                     "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><w:document " + w +
                     "><w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p></w:body></w:document>"}}),
         Formato::Docx, "entit"},
        {"profondo.html", [] {
             std::string s = "<html><body>";
             for (int i = 0; i < 5000; ++i) s += "<div>";
             return s + "x";
         }(), Formato::Html, "annidato troppo"},
        // A byte the declared set leaves undefined, after which the library drops the rest of
        // the page; bytes not UTF-8 where UTF-8 is declared, after which it reads Latin-1.
        {"indefinito.html", "<html><head><meta charset=\"windows-1252\"></head><body><p>caff\xe8 "
                            "\x81 e poi</p><p>il resto</p></body></html>", Formato::Html,
         "contiene byte che l'insieme di caratteri in cui dichiara di essere scritto (windows-1252) "
         "non definisce"},
        {"nonutf8.html", "<html><head><meta charset=\"utf-8\"></head><body><p>caff\xc3\xa8 \xff e "
                         "perch\xc3\xa9</p></body></html>", Formato::Html, "(utf-8) non definisce"},
        {"capitolo.epub",
         ScriviZip({{"mimetype", "application/epub+zip"},
                    {"META-INF/container.xml", "<container><rootfiles><rootfile full-path=\"l.opf\"/>"
                                               "</rootfiles></container>"},
                    {"l.opf", "<package><manifest><item id=\"c\" href=\"c.xhtml\"/></manifest>"
                              "<spine><itemref idref=\"c\"/></spine></package>"},
                    {"c.xhtml", "<html><body><p>citt\xe0 e poi</p></body></html>"}}),
         Formato::Epub, "(UTF-8) non definisce"},
        {"rotto.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\nnon un PDF\n", Formato::Pdf, "il PDF è danneggiato"},
        // Encrypted with a user password: the empty one does not open it.
        {"password.pdf", [] {
             std::string s = ScriviPdf({{"segreto"}});
             const std::string zeri(64, '0');
             s.insert(s.find("/Root 1 0 R") + 11, " /Encrypt << /Filter /Standard /V 1 /R 2 /O <" +
                      zeri + "> /U <" + zeri + "> /P -4 >> /ID [<00> <00>]");
             return s;
         }(), Formato::Pdf, "il PDF è protetto da una password"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const fs::path p = fs::temp_directory_path() / ("velmarin-lettori-" + std::string(c.nome));
        std::ofstream(p, std::ios::binary) << c.byte;
        Registro r;
        EXPECT_NE(LeggiDocumento(p.string(), c.formato, r).find(c.motivo), std::string::npos);
        fs::remove(p);
    }
}

// A page in the Windows code page it declares, and an old one in Latin-1 that declares nothing,
// read with their letters on every platform.
TEST(Lettori, APageIsDecodedInTheSetItDeclaresOrAsLatin1WhenItDeclaresNone) {
    EXPECT_EQ(leggi("w.html", "<html><head><meta charset=\"windows-1252\"></head><body><p>Perch\xe9 "
                              "\x93" "cos\xec\x94 \x80 5 \x96 fine\x85</p></body></html>", Formato::Html),
              (std::vector<std::string>{"P Perché “così” € 5 – fine…"}));
    EXPECT_EQ(leggi("l.html", "<html><body><p>citt\xe0 e perch\xe9</p></body></html>", Formato::Html),
              (std::vector<std::string>{"P città e perché"}));
}

TEST(Lettori, NotesFollowTheirParagraphImagesGiveTheirTextAndWhatIsNotReadIsLeftOut) {
    const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                          "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";
    EXPECT_EQ(leggi("n.docx",
                    ScriviZip({{"word/document.xml",
                                "<w:document " + w + "><w:body><w:p><w:r><w:t>Vedi</w:t></w:r>"
                                "<w:r><w:footnoteReference w:id=\"7\"/></w:r>"
                                "<w:r><w:rPr><w:vanish/></w:rPr><w:t>nascosto</w:t></w:r>"
                                "<w:del><w:r><w:delText>tolto</w:delText></w:r></w:del>"
                                "<w:r><w:drawing><wp:inline><wp:docPr id=\"1\" descr=\"un gatto\"/>"
                                "</wp:inline></w:drawing></w:r></w:p><w:p><w:r><w:t>Dopo.</w:t></w:r></w:p>"
                                "</w:body></w:document>"},
                               {"word/footnotes.xml",
                                "<w:footnotes " + w + "><w:footnote w:id=\"7\"><w:p><w:r><w:t>La nota."
                                "</w:t></w:r></w:p></w:footnote></w:footnotes>"}}),
                    Formato::Docx),
              (std::vector<std::string>{"N 1", "P Vedi(1) [Immagine: un gatto]", "P Nota 1: La nota.",
                                        "P Dopo."}));
    EXPECT_EQ(leggi("n.html",
                    "<html><head><title>T</title><style>p{}</style></head><body><script>x()</script>"
                    "<p>Uno <img alt=\"logo\"> <span hidden>no</span><span aria-hidden=\"true\">no"
                    "</span>due</p><!-- commento --><template><p>no</p></template></body></html>",
                    Formato::Html),
              (std::vector<std::string>{"P Uno [Immagine: logo] due"}));
}

// A Word text box, drawn for newer readers and again for older ones, is read once, after the
// paragraph that holds it; one of the older form alone, in a table's row, after the row.
TEST(Lettori, AWordTextBoxIsReadOnceAfterItsParagraph) {
    const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                          "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                          "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                          "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
                          "xmlns:v=\"urn:schemas-microsoft-com:vml\"";
    const std::string casella = "<w:txbxContent><w:p><w:r><w:t>Via Roma 1</w:t></w:r></w:p>"
                                "<w:p><w:r><w:t>Padova</w:t></w:r></w:p></w:txbxContent>";
    EXPECT_EQ(leggi("casella.docx",
                    ScriviZip({{"word/document.xml",
                                "<w:document " + w + "><w:body><w:p><w:r><w:t>Prima</w:t></w:r><w:r>"
                                "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor>"
                                "<wp:docPr id=\"1\" name=\"Casella di testo 1\"/><a:graphic><a:graphicData>"
                                "<wps:wsp><wps:txbx>" + casella + "</wps:txbx></wps:wsp></a:graphicData>"
                                "</a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict>"
                                "<v:shape><v:textbox>" + casella + "</v:textbox></v:shape></w:pict>"
                                "</mc:Fallback></mc:AlternateContent></w:r><w:r><w:t xml:space=\"preserve\">"
                                " dopo</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>Cella</w:t></w:r>"
                                "<w:r><w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r><w:t>Nota a lato"
                                "</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>"
                                "</w:tc></w:tr></w:tbl><w:p><w:r><w:t>Seconda</w:t></w:r></w:p>"
                                "</w:body></w:document>"}}),
                    Formato::Docx),
              (std::vector<std::string>{"N 1", "P Prima dopo", "P Via Roma 1", "P Padova", "P Cella",
                                        "P Nota a lato", "P Seconda"}));
}

// What a document shows inside a line keeps its text: Word's non-breaking hyphen and its moved
// and right-to-left runs, OpenDocument's fields (a date, a page number, a caption's number, a
// cross-reference) but not its hidden text; a web page's summary is a line of its own.
TEST(Lettori, FieldsAndWrappersInsideALineKeepTheirText) {
    const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    EXPECT_EQ(leggi("c.docx",
                    ScriviZip({{"word/document.xml",
                                "<w:document " + w + "><w:body><w:p><w:r><w:t>333</w:t>"
                                "<w:noBreakHyphen/><w:t>1234</w:t></w:r><w:moveTo><w:r><w:t> spostato"
                                "</w:t></w:r></w:moveTo><w:dir w:val=\"rtl\"><w:bdo w:val=\"rtl\"><w:r>"
                                "<w:t> destra</w:t></w:r></w:bdo></w:dir></w:p></w:body></w:document>"}}),
                    Formato::Docx),
              (std::vector<std::string>{"N 1", "P 333-1234 spostato destra"}));
    EXPECT_EQ(leggi("c.odt",
                    ScriviZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                               {"content.xml",
                                "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
                                "<text:p>Roma, <text:date>4 gennaio</text:date>, pagina <text:page-number>3"
                                "</text:page-number>: <text:sequence text:name=\"Tabella\">Tabella 2</text:sequence>"
                                ", vedi <text:bookmark-ref text:ref-name=\"x\">sopra</text:bookmark-ref>"
                                "<text:hidden-text text:string-value=\"\">nascosto</text:hidden-text>.</text:p>"
                                "</office:text></office:body></office:document-content>"}}),
                    Formato::Odt),
              (std::vector<std::string>{"N 1", "P Roma, 4 gennaio, pagina 3: Tabella 2, vedi sopra."}));
    EXPECT_EQ(leggi("c.html",
                    "<html><body><details><summary>Sommario</summary>Dettagli</details></body></html>",
                    Formato::Html),
              (std::vector<std::string>{"P Sommario", "P Dettagli"}));
}

}  // namespace
