#include "Lettori.h"

#include <exception>
#include <new>

#include "FilePiattaforma.h"
#include "Interni.h"

namespace velmarin {

namespace lettori {
void LeggiDocx(Contenitore& contenitore, CostruttoreBlocchi& blocchi);
void LeggiOdt(Contenitore& contenitore, CostruttoreBlocchi& blocchi);
void LeggiEpub(Contenitore& contenitore, CostruttoreBlocchi& blocchi);
void LeggiMarkdown(const std::string& byte, CostruttoreBlocchi& blocchi);
void LeggiPdf(const std::string& percorso, CostruttoreBlocchi& blocchi);
}  // namespace lettori

namespace {

// A text document read whole, within the bound of a part.
std::string leggiTutto(const std::string& percorso) {
    FileLettura file;
    if (std::string perche = file.apri(percorso); !perche.empty()) throw lettori::Problema{perche};
    if (file.dimensione() > lettori::kParteMassima) throw lettori::Problema{"è troppo grande"};
    std::string byte(static_cast<std::size_t>(file.dimensione()), '\0');
    std::size_t letti = 0;
    while (letti < byte.size()) {
        const std::ptrdiff_t n = file.leggi(byte.data() + letti, byte.size() - letti);
        if (n < 0) throw lettori::Problema{file.motivo()};
        if (n == 0) break;
        letti += static_cast<std::size_t>(n);
    }
    byte.resize(letti);
    return byte;
}

}  // namespace

std::string LeggiDocumento(const std::string& percorso, Formato formato,
                           DestinazioneDocumento& destinazione) {
    using namespace lettori;
    CostruttoreBlocchi blocchi(destinazione);
    try {
        switch (formato) {
        case Formato::Docx: {
            Contenitore c(percorso);
            LeggiDocx(c, blocchi);
            break;
        }
        case Formato::Odt: {
            Contenitore c(percorso);
            LeggiOdt(c, blocchi);
            break;
        }
        case Formato::Epub: {
            Contenitore c(percorso);
            LeggiEpub(c, blocchi);
            break;
        }
        case Formato::Html: {
            const Doc d = ParseHtml(leggiTutto(percorso), "");
            LeggiHtml(xmlDocGetRootElement(d.get()), blocchi);
            break;
        }
        case Formato::Markdown: LeggiMarkdown(leggiTutto(percorso), blocchi); break;
        case Formato::Pdf: LeggiPdf(percorso, blocchi); break;
        case Formato::Testo:
        case Formato::NonLetto: return "non è un documento";
        }
    } catch (const Problema& p) {
        return p.testo;
    } catch (const std::bad_alloc&) {
        return "non c'è memoria abbastanza per leggerlo";
    }
    return {};
}

}  // namespace velmarin
