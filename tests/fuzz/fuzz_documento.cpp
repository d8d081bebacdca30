// A document reader on any bytes: for the zip formats the input is the main part's XML, put in a
// zip as a writer would (or taken as the zip itself when it begins like one), so that the
// reader's own walk is what is tried. Whatever the bytes, the reader ends with a block model
// that holds (levels in range, no empty text) or with a problem named, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Lettori.h"
#include "Zip.h"

using namespace velmarin;

namespace {

struct Verifica : DestinazioneDocumento {
    void blocco(const Blocco& b) override {
        if (b.tipo == TipoBlocco::Titolo && (b.livello < 1 || b.livello > 6)) std::abort();
        if (b.tipo == TipoBlocco::Voce && b.livello < 1) std::abort();
        if ((b.tipo == TipoBlocco::Titolo || b.tipo == TipoBlocco::Paragrafo) && b.pezzi.empty())
            std::abort();
        for (const Pezzo& p : b.pezzi)
            if (p.testo.empty()) std::abort();
    }
};

char gPercorso[] = "/tmp/velmarin-fuzz-documento-XXXXXX";

const char* percorso() {
    static const bool fatto = [] {
        const int fd = mkstemp(gPercorso);
        if (fd >= 0) close(fd);
        // Gone when the run ends.
        std::atexit([] { unlink(gPercorso); });
        return true;
    }();
    (void)fatto;
    return gPercorso;
}

std::string contenitore(const std::string& xml) {
    using velmarin::test::ScriviZip;
    if (xml.rfind("PK", 0) == 0) return xml;
    switch (VELMARIN_FORMATO) {
    case Formato::Docx: return ScriviZip({{"word/document.xml", xml}});
    case Formato::Odt:
        return ScriviZip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", xml}});
    case Formato::Epub:
        return ScriviZip({{"mimetype", "application/epub+zip"},
                          {"META-INF/container.xml",
                           "<container><rootfiles><rootfile full-path=\"a/b.opf\"/></rootfiles></container>"},
                          {"a/b.opf", "<package><manifest><item id=\"c\" href=\"c.xhtml\"/></manifest>"
                                      "<spine><itemref idref=\"c\"/></spine></package>"},
                          {"a/c.xhtml", xml}});
    default: return xml;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t n) {
    const std::string byte(reinterpret_cast<const char*>(dati), n);
    {
        std::ofstream f(percorso(), std::ios::binary | std::ios::trunc);
        f << contenitore(byte);
    }
    Verifica verifica;
    (void)LeggiDocumento(percorso(), VELMARIN_FORMATO, verifica);
    return 0;
}
