// The documents of the tests, written from their XML: the same Italian content as DOCX, ODT, EPUB,
// HTML and Markdown (two heading levels, paragraphs, a bulleted and a numbered list with a nested
// level, a 2x2 table, a hard page break, emphasis, accented letters, an apostrophe).
#pragma once

#include <string>

#include "Zip.h"

namespace velmarin::test {

inline constexpr const char* kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

inline std::string docx() {
    const std::string stili = std::string("<w:styles ") + kW + ">"
        "<w:style w:styleId=\"Titolo1\"><w:name w:val=\"heading 1\"/><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"
        "<w:style w:styleId=\"Titolo2\"><w:name w:val=\"heading 2\"/><w:basedOn w:val=\"Titolo1\"/><w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr></w:style>"
        "<w:style w:styleId=\"Elenco\"><w:name w:val=\"List Paragraph\"/></w:style></w:styles>";
    const std::string numeri = std::string("<w:numbering ") + kW + ">"
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xEF\x82\xB7\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%2.\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num></w:numbering>";
    auto p = [](const std::string& stile, const std::string& corse, const std::string& num = "") {
        return "<w:p><w:pPr>" + (stile.empty() ? "" : "<w:pStyle w:val=\"" + stile + "\"/>") + num +
               "</w:pPr>" + corse + "</w:p>";
    };
    auto r = [](const std::string& t, const std::string& rpr = "") {
        return "<w:r><w:rPr>" + rpr + "</w:rPr><w:t xml:space=\"preserve\">" + t + "</w:t></w:r>";
    };
    auto num = [](int id, int lvl) {
        return "<w:numPr><w:ilvl w:val=\"" + std::to_string(lvl) + "\"/><w:numId w:val=\"" +
               std::to_string(id) + "\"/></w:numPr>";
    };
    auto cella = [&](const std::string& t) { return "<w:tc>" + p("", r(t)) + "</w:tc>"; };
    const std::string corpo = std::string("<w:document ") + kW + "><w:body>" +
        p("Titolo1", r("La città")) +
        p("", r("Perché ") + r("così", "<w:i/>") + r(" bella e ") + r("forte", "<w:b/>") + r("?")) +
        p("Titolo2", r("L’università")) +
        p("", r("Il lunedì è ") + r("aperta", "<w:u w:val=\"single\"/>") + r(".")) +
        p("Elenco", r("pane"), num(1, 0)) + p("Elenco", r("vino"), num(1, 1)) +
        p("Elenco", r("primo"), num(2, 0)) + p("Elenco", r("dentro"), num(2, 1)) +
        p("Elenco", r("secondo"), num(2, 0)) +
        "<w:tbl>" "<w:tr>" + cella("uno") + cella("due") + "</w:tr><w:tr>" + cella("tre") + cella("quattro") + "</w:tr></w:tbl>" +
        "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" +
        p("", r("Fine.")) + "</w:body></w:document>";
    return ScriviZip({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", corpo},
                      {"word/styles.xml", stili}, {"word/numbering.xml", numeri}});
}

inline std::string html() {
    return "<!DOCTYPE html><html><head><title>x</title><style>p{}</style></head><body>"
           "<h1>La città</h1><p>Perché <em>così</em> bella e <strong>forte</strong>?</p>"
           "<h2>L’università</h2><p>Il lunedì è <u>aperta</u>.</p>"
           "<ul><li>pane<ul><li>vino</li></ul></li></ul>"
           "<ol><li>primo<ol type=\"a\"><li>dentro</li></ol></li><li>secondo</li></ol>"
           "<table><tr><td>uno</td><td>due</td></tr><tr><td>tre</td><td>quattro</td></tr></table>"
           "<script>ignorato()</script><p style=\"page-break-before: always\">Fine.</p></body></html>";
}

inline std::string odt() {
    const std::string ns = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"";
    const std::string contenuto = "<office:document-content " + ns + "><office:automatic-styles>"
        "<style:style style:name=\"I\"><style:text-properties fo:font-style=\"italic\"/></style:style>"
        "<style:style style:name=\"B\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
        "<style:style style:name=\"U\"><style:text-properties style:text-underline-style=\"solid\"/></style:style>"
        "<style:style style:name=\"S\"><style:paragraph-properties fo:break-before=\"page\"/></style:style>"
        "<text:list-style style:name=\"N\"><text:list-level-style-number text:level=\"1\" style:num-format=\"1\" style:num-suffix=\".\"/>"
        "<text:list-level-style-number text:level=\"2\" style:num-format=\"a\" style:num-suffix=\".\"/></text:list-style>"
        "</office:automatic-styles><office:body><office:text>"
        "<text:h text:outline-level=\"1\">La città</text:h>"
        "<text:p>Perché <text:span text:style-name=\"I\">così</text:span> bella e <text:span text:style-name=\"B\">forte</text:span>?</text:p>"
        "<text:h text:outline-level=\"2\">L’università</text:h>"
        "<text:p>Il lunedì è <text:span text:style-name=\"U\">aperta</text:span>.</text:p>"
        "<text:list><text:list-item><text:p>pane</text:p><text:list><text:list-item><text:p>vino</text:p></text:list-item></text:list></text:list-item></text:list>"
        "<text:list text:style-name=\"N\"><text:list-item><text:p>primo</text:p><text:list><text:list-item><text:p>dentro</text:p></text:list-item></text:list></text:list-item>"
        "<text:list-item><text:p>secondo</text:p></text:list-item></text:list>"
        "<table:table><table:table-row><table:table-cell><text:p>uno</text:p></table:table-cell><table:table-cell><text:p>due</text:p></table:table-cell></table:table-row>"
        "<table:table-row><table:table-cell><text:p>tre</text:p></table:table-cell><table:table-cell><text:p>quattro</text:p></table:table-cell></table:table-row></table:table>"
        "<text:p text:style-name=\"S\">Fine.</text:p></office:text></office:body></office:document-content>";
    return ScriviZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                      {"content.xml", contenuto}, {"META-INF/manifest.xml", "<manifest/>"}});
}

inline std::string epub() {
    const std::string xhtml = html();
    return ScriviZip({{"mimetype", "application/epub+zip"},
                      {"META-INF/container.xml", "<container><rootfiles><rootfile full-path=\"OEBPS/libro.opf\"/></rootfiles></container>"},
                      {"OEBPS/libro.opf", "<package><manifest><item id=\"c1\" href=\"testo/capitolo.xhtml\"/></manifest><spine><itemref idref=\"c1\"/></spine></package>"},
                      {"OEBPS/testo/capitolo.xhtml", xhtml}});
}

// The same content in Markdown (which has no page break of its own).
inline std::string markdown() {
    return "# La città\n\nPerché *così* bella e **forte**?\n\n## L’università\n\n"
           "Il lunedì è aperta.\n\n- pane\n  - vino\n\n1. primo\n   1. dentro\n"
           "2. secondo\n\n| uno | due |\n|---|---|\n| tre | quattro |\n\nFine.\n";
}

}  // namespace velmarin::test
