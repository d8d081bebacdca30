// What a file is, told by its content: the documents read, the formats refused by their
// signatures, and the texts that merely look like a signature.
#include <gtest/gtest.h>

#include <string>

#include "Formato.h"
#include "Zip.h"

using namespace velmarin;
using namespace velmarin::test;
using namespace std::literals;

namespace {

std::string conZeri(std::string testa, std::size_t lunghezza = 300) {
    testa.resize(std::max(lunghezza, testa.size()), '\0');
    return testa;
}

std::string bmp() {
    std::string b = "BM" + "\x46\0\0\0"s + "\0\0\0\0"s + "\x36\0\0\0"s + "\x28\0\0\0"s;
    return conZeri(b, 70);
}

std::string tar() {
    std::string t = conZeri("lettera.txt", 257);
    return conZeri(t + "ustar\0"s + "00", 512);
}

TEST(Formato, SignaturesOfWhatIsNotReadAreRefusedByName) {
    struct Caso {
        std::string byte;
        const char* nome;
    } casi[] = {
        {conZeri("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s + std::string(100, '\0') +
                 "W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0"s),
         "un documento Word nel formato vecchio (.doc)"},
        {conZeri("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s + "W\0o\0r\0k\0b\0o\0o\0k\0"s),
         "un foglio di calcolo Excel nel formato vecchio (.xls)"},
        {"{\\rtf1\\ansi Caro Mario}", "un documento RTF"},
        {conZeri("\x89PNG\r\n\x1A\n"), "un'immagine PNG"},
        {conZeri("\xFF\xD8\xFF\xE0"), "un'immagine JPEG"},
        {"GIF89a\x01\x00", "un'immagine GIF"},
        {bmp(), "un'immagine BMP"},
        {conZeri("II*\0"s), "un'immagine TIFF"},
        {conZeri("\x1F\x8B\x08"), "un archivio compresso GZIP"},
        {tar(), "un archivio TAR"},
        {conZeri("Rar!\x1A\x07\x01"), "un archivio RAR"},
        {conZeri("7z\xBC\xAF\x27\x1C"), "un archivio 7-Zip"},
        {conZeri("\x7F" "ELF\x02\x01"), "un programma (ELF)"},
        {conZeri("MZ\x90"), "un programma per Windows (EXE o DLL)"},
        {conZeri("ID3\x04"), "un file audio MP3"},
        {conZeri("\xFF\xFB\x90\x64"), "un file audio MP3"},
        {conZeri("OggS\0\x02"s), "un file audio o video Ogg"},
        {conZeri("RIFF\x24\0\0\0WAVEfmt "s), "un file audio WAV"},
        {conZeri("\0\0\0\x20" "ftypisom"s), "un video MP4"},
        {conZeri("\x1A\x45\xDF\xA3"), "un video Matroska o WebM"},
        {ScriviZip({{"xl/workbook.xml", "<workbook/>"}}), "un foglio di calcolo Excel (XLSX)"},
        {ScriviZip({{"ppt/presentation.xml", "<p/>"}}), "una presentazione PowerPoint (PPTX)"},
        {ScriviZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                    {"content.xml", "<x/>"}}),
         "un foglio di calcolo OpenDocument (ODS)"},
        {ScriviZip({{"foto.jpg", "..."}}), "un archivio compresso ZIP"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const Riconoscimento r = RiconosciByte(c.byte, "lettera.txt");
        EXPECT_EQ(r.formato, Formato::NonLetto);
        EXPECT_EQ(r.nome, c.nome);
        EXPECT_FALSE(r.consiglio.empty());
    }
}

TEST(Formato, DocumentsAreKnownByTheirContentWhateverTheirName) {
    const std::string docx = ScriviZip({{"[Content_Types].xml", "<Types/>"},
                                        {"word/document.xml", "<w:document/>"}});
    struct Caso {
        std::string byte;
        const char* nomeFile;
        Formato formato;
    } casi[] = {
        {docx, "lettera.txt", Formato::Docx},
        // Cut short, with no central directory: its parts' names still say what it is.
        {docx.substr(0, docx.size() - 60), "lettera", Formato::Docx},
        {ScriviZip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", ""}}),
         "x.zip", Formato::Odt},
        {ScriviZip({{"mimetype", "application/epub+zip"}, {"META-INF/container.xml", ""}}),
         "libro", Formato::Epub},
        {"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj", "lettera.txt", Formato::Pdf},
        {"<!DOCTYPE html>\n<html><body>Ciao</body></html>", "pagina.txt", Formato::Html},
        {"\xEF\xBB\xBF  <!-- nota -->\n<HTML lang=\"it\">", "x", Formato::Html},
        {"<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">", "x",
         Formato::Html},
        {"<p>Ciao</p>", "pagina.htm", Formato::Html},
        {"# Titolo\n\nTesto.", "nota.md", Formato::Markdown},
        {"# Titolo\n\nTesto.", "nota.MARKDOWN", Formato::Markdown},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nomeFile);
        EXPECT_EQ(RiconosciByte(c.byte, c.nomeFile).formato, c.formato);
    }
}

TEST(Formato, TextsThatLookLikeASignatureStayText) {
    for (const std::string& testo :
         {"BMW e Fiat\r\n"s, "MZ sta per Mazara\r\n"s, "ID3 e poi\r\n"s, "<p>Ciao</p>"s,
          "PK è una sigla\r\n"s, "%PDF è scritto qui\r\n"s, "\x1B" "A\r\nciao\r\n"s,
          "7z non è qui"s, ""s, "GIF87 senza a"s, "BZh9 e basta"s,
          // UTF-16 with its byte order mark, whose first byte is also an MP3 frame's.
          "\xFF\xFE" "c\0i\0a\0o\0"s, "\xFE\xFF\0c\0i"s, "\xFF\xFE\0\0\0\0"s}) {
        SCOPED_TRACE(testo);
        EXPECT_EQ(RiconosciByte(testo, "lettera.txt").formato, Formato::Testo);
    }
}

TEST(Formato, TheMessageNamesTheFileTheFormatAndWhatToDo) {
    const Riconoscimento rtf = RiconosciByte("{\\rtf1 x}", "a.rtf");
    EXPECT_EQ(MessaggioFormatoNonLetto("/casa/a.rtf", rtf, true),
              "Il file /casa/a.rtf è un documento RTF, un formato che Velmarin non legge: non è "
              "stato inviato nulla.\r\nAprirlo con il programma di videoscrittura e salvarlo "
              "come documento DOCX, ODT o come testo (.txt), poi caricare quel file.");
}

}  // namespace
