// The readers' blocks themselves: every print page boundary each format marks is kept, where it
// falls, and a page that begins inside a paragraph is marked after that paragraph.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>


#include "Deflate.h"
#include "Lettori.h"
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
        std::u32string t;
        for (const Pezzo& p : b.pezzi) t += p.testo;
        righe.push_back(r + " " + std::string(t.begin(), t.end()));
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
    EXPECT_TRUE(LettoreDisponibile(Formato::Pdf));
    EXPECT_EQ(leggi("a.pdf", ScriviPdf({{"uno"}, {"due"}}), Formato::Pdf),
              (std::vector<std::string>{"N 1", "P uno", "N 2", "P due"}));
}

// Where a reader is not built (Markdown on Windows), the format is refused with a reason
// and nothing is read.
TEST(Lettori, AFormatWithoutItsReaderIsRefusedWithNothingRead) {
    for (const Formato f : {Formato::Markdown, Formato::Pdf}) {
        if (LettoreDisponibile(f)) continue;
        const fs::path p = fs::temp_directory_path() / "velmarin-lettori-senza";
        std::ofstream(p, std::ios::binary) << "# Titolo\n";
        Registro r;
        EXPECT_EQ(LeggiDocumento(p.string(), f, r), "questa versione di Velmarin non legge questo formato");
        EXPECT_TRUE(r.righe.empty());
        fs::remove(p);
    }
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

}  // namespace
