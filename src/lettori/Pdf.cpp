// PDF with poppler's C++ interface: the text of each page in reading order, its lines joined
// into paragraphs (a blank line, or a line much shorter than the page's longest, ends one), each
// page a print page.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <sstream>

#include "Interni.h"

namespace velmarin::lettori {

void LeggiPdf(const std::string& percorso, CostruttoreBlocchi& blocchi) {
    // The library's own English lines on standard error ("Couldn't find trailer dictionary")
    // would come before Velmarin's message, which names the problem.
    static const bool zitto = [] {
        poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
        return true;
    }();
    (void)zitto;
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(percorso));
    if (!doc) throw Problema{"il PDF è danneggiato o non si può aprire"};
    if (doc->is_locked()) throw Problema{"il PDF è protetto da una password"};
    const int pagine = doc->pages();
    for (int i = 0; i < pagine; ++i) {
        std::unique_ptr<poppler::page> p(doc->create_page(i));
        std::string numero = std::to_string(i + 1);
        if (!p) {
            blocchi.separatore(TipoBlocco::PaginaStampa, numero);
            continue;
        }
        const poppler::byte_array etichetta = p->label().to_utf8();
        if (!etichetta.empty()) numero.assign(etichetta.begin(), etichetta.end());
        blocchi.separatore(TipoBlocco::PaginaStampa, numero);
        const poppler::byte_array t = p->text(poppler::rectf(), poppler::page::physical_layout).to_utf8();
        std::istringstream righe(std::string(t.begin(), t.end()));
        std::vector<std::u32string> linee;
        std::size_t lunga = 0;
        for (std::string r; std::getline(righe, r);) {
            if (!r.empty() && r.back() == '\r') r.pop_back();
            if (!r.empty() && r.back() == '\f') r.pop_back();
            std::u32string u = Utf32(r);
            while (!u.empty() && u.back() == U' ') u.pop_back();
            std::size_t inizio = 0;
            while (inizio < u.size() && u[inizio] == U' ') ++inizio;
            u.erase(0, inizio);
            lunga = std::max(lunga, u.size());
            linee.push_back(std::move(u));
        }
        for (const std::u32string& u : linee) {
            if (u.empty()) {
                blocchi.chiudi();
                continue;
            }
            if (!blocchi.aperto()) blocchi.apri(TipoBlocco::Paragrafo);
            // A word cut at a line's end is joined again.
            if (u.size() > 1 && u.back() == U'-' && u[u.size() - 2] != U' ') {
                blocchi.testo(std::u32string_view(u).substr(0, u.size() - 1), 0);
                continue;
            }
            blocchi.testo(u, 0);
            blocchi.testo(U" ", 0);
            if (u.size() * 4 < lunga * 3) blocchi.chiudi();
        }
        blocchi.chiudi();
    }
}

}  // namespace velmarin::lettori
