// EPUB 2 and 3: the package named by META-INF/container.xml, its spine's documents in order,
// each read as XHTML.
#include <map>

#include "Interni.h"

namespace velmarin::lettori {

namespace {

// A path inside the container, from `base`'s folder and a relative reference.
std::string risolvi(const std::string& base, std::string rif) {
    if (const auto h = rif.find('#'); h != std::string::npos) rif.erase(h);
    std::string decodificato;
    for (std::size_t i = 0; i < rif.size(); ++i) {
        if (rif[i] == '%' && i + 2 < rif.size() && std::isxdigit(static_cast<unsigned char>(rif[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rif[i + 2]))) {
            decodificato += static_cast<char>(std::stoi(rif.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decodificato += rif[i];
        }
    }
    std::vector<std::string> parti;
    const std::string tutto = base.substr(0, base.find_last_of('/') + 1) + decodificato;
    std::size_t i = 0;
    while (i <= tutto.size()) {
        const std::size_t j = std::min(tutto.find('/', i), tutto.size());
        const std::string p = tutto.substr(i, j - i);
        if (p == "..") {
            if (!parti.empty()) parti.pop_back();
        } else if (!p.empty() && p != ".") {
            parti.push_back(p);
        }
        i = j + 1;
    }
    std::string r;
    for (const std::string& p : parti) r += (r.empty() ? "" : "/") + p;
    return r;
}

const xmlNode* primo(const xmlNode* n, const char* nome, int profondita = 0) {
    for (const xmlNode* c = n; c && profondita < 32; c = c->next) {
        if (E(c, nome)) return c;
        if (const xmlNode* f = primo(c->children, nome, profondita + 1)) return f;
    }
    return nullptr;
}

}  // namespace

void LeggiEpub(Contenitore& contenitore, CostruttoreBlocchi& blocchi) {
    const Doc contenitoreXml = ParseXml(*contenitore.parte("META-INF/container.xml"), "META-INF/container.xml");
    const xmlNode* rootfile = primo(xmlDocGetRootElement(contenitoreXml.get()), "rootfile");
    const std::string opf = rootfile ? Attributo(rootfile, "full-path") : "";
    if (opf.empty()) throw Problema{"la sua parte META-INF/container.xml non nomina il libro"};
    const Doc pacchetto = ParseXml(*contenitore.parte(opf), opf);
    const xmlNode* radice = xmlDocGetRootElement(pacchetto.get());
    std::map<std::string, std::string> voci;
    if (const xmlNode* manifest = primo(radice, "manifest"))
        for (const xmlNode* i = manifest->children; i; i = i->next)
            if (E(i, "item")) voci[Attributo(i, "id")] = risolvi(opf, Attributo(i, "href"));
    const xmlNode* spine = primo(radice, "spine");
    if (!spine) throw Problema{"il suo pacchetto " + opf + " non ha un ordine di lettura"};
    for (const xmlNode* r = spine->children; r; r = r->next) {
        if (!E(r, "itemref") || Attributo(r, "linear") == "no") continue;
        const auto it = voci.find(Attributo(r, "idref"));
        if (it == voci.end()) continue;
        const Doc capitolo = ParseHtml(*contenitore.parte(it->second), "UTF-8");
        LeggiHtml(xmlDocGetRootElement(capitolo.get()), blocchi);
    }
    blocchi.chiudi();
}

}  // namespace velmarin::lettori
