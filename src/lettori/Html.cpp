// HTML and XHTML: headings, paragraphs, lists with their markers, tables a row a paragraph,
// page breaks from CSS, print pages from EPUB's page-break marks; what a reader does not read
// (scripts, styles, hidden parts) left out, an image by its alternative text.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Interni.h"

namespace velmarin::lettori {

namespace {

bool uno(const xmlNode* n, std::initializer_list<const char*> nomi) {
    for (const char* nome : nomi)
        if (n->name && xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar*>(nome)) == 0) return true;
    return false;
}
std::string minuscolo(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
bool saltoPrima(const std::string& stile) {
    const std::string s = minuscolo(stile);
    auto ha = [&](const char* p) { return s.find(p) != std::string::npos; };
    return ha("page-break-before:always") || ha("page-break-before: always") ||
           ha("break-before:page") || ha("break-before: page");
}

class LettoreHtml {
public:
    explicit LettoreHtml(CostruttoreBlocchi& b) : blocchi_(b) {}

    void nodo(const xmlNode* n, int profondita, unsigned enfasi) {
        if (profondita > kProfonditaMassima) throw Problema{"è annidato troppo in profondità"};
        for (const xmlNode* c = n; c; c = c->next) elemento(c, profondita, enfasi);
    }

private:
    void elemento(const xmlNode* c, int profondita, unsigned enfasi) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            blocchi_.testo(Utf32(c->content), enfasi);
            return;
        }
        if (c->type != XML_ELEMENT_NODE) return;
        if (uno(c, {"script", "style", "head", "template", "noscript", "object", "svg", "math",
                    "iframe", "audio", "video", "canvas"}))
            return;
        if (xmlHasProp(c, BAD_CAST "hidden") || Attributo(c, "aria-hidden") == "true")
            return;
        const std::string tipo = Attributo(c, "type");
        if (tipo.find("pagebreak") != std::string::npos || Attributo(c, "role") == "doc-pagebreak") {
            std::string numero = Attributo(c, "title");
            if (numero.empty()) numero = Attributo(c, "aria-label");
            blocchi_.separatore(TipoBlocco::PaginaStampa, numero);
            return;
        }
        if (saltoPrima(Attributo(c, "style"))) blocchi_.separatore(TipoBlocco::SaltoPagina);
        if (uno(c, {"img", "area"})) {
            const std::string alt = Attributo(c, "alt");
            if (!alt.empty()) blocchi_.testo(TraSegni(U" [Immagine: ", Utf32(alt), U"] "), enfasi);
            return;
        }
        if (uno(c, {"br"})) {
            blocchi_.testo(U" ", enfasi);
            return;
        }
        if (c->name && (c->name[0] == 'h' || c->name[0] == 'H') && c->name[1] >= '1' &&
            c->name[1] <= '6' && c->name[2] == 0) {
            blocchi_.apri(TipoBlocco::Titolo, c->name[1] - '0');
            nodo(c->children, profondita + 1, enfasi);
            blocchi_.chiudi();
            return;
        }
        if (uno(c, {"ul", "ol", "menu"})) {
            blocchi_.chiudi();
            liste_.push_back({uno(c, {"ol"}), std::max(1, std::atoi(Attributo(c, "start").c_str())) - 1,
                              Attributo(c, "type")});
            if (Attributo(c, "start").empty()) liste_.back().contatore = 0;
            nodo(c->children, profondita + 1, enfasi);
            liste_.pop_back();
            blocchi_.chiudi();
            return;
        }
        if (uno(c, {"li"})) {
            std::u32string segno(1, kPuntoElenco);
            int livello = 1;
            if (!liste_.empty()) {
                Lista& l = liste_.back();
                livello = static_cast<int>(liste_.size());
                if (l.numerata) {
                    ++l.contatore;
                    segno = marcatore(l.contatore, l.tipo) + U".";
                }
            }
            blocchi_.apri(TipoBlocco::Voce, livello, segno);
            ++inVoce_;
            nodo(c->children, profondita + 1, enfasi);
            --inVoce_;
            blocchi_.chiudi();
            return;
        }
        if (uno(c, {"tr"})) {
            blocchi_.apri(TipoBlocco::Paragrafo);
            bool prima = true;
            ++inVoce_;
            for (const xmlNode* cella = c->children; cella; cella = cella->next) {
                if (!uno(cella, {"td", "th"})) continue;
                if (!prima) blocchi_.separaCelle();
                prima = false;
                nodo(cella->children, profondita + 1, enfasi);
            }
            --inVoce_;
            blocchi_.chiudi();
            return;
        }
        unsigned e = enfasi;
        if (uno(c, {"em", "i", "cite", "dfn", "var"})) e |= kCorsivo;
        if (uno(c, {"strong", "b"})) e |= kGrassetto;
        if (uno(c, {"u", "ins"})) e |= kSottolineato;
        const bool blocco = uno(c, {"p", "div", "section", "article", "blockquote", "pre",
                                    "address", "header", "footer", "main", "aside", "nav",
                                    "figure", "figcaption", "dl", "dt", "dd", "table", "caption",
                                    "body", "hr", "tbody", "thead", "tfoot", "center", "details",
                                    "summary", "fieldset", "legend", "form", "hgroup"});
        if (blocco && inVoce_ == 0) blocchi_.chiudi();
        nodo(c->children, profondita + 1, e);
        if (blocco && inVoce_ == 0) blocchi_.chiudi();
        if (blocco && inVoce_ > 0) blocchi_.testo(U" ", e);
    }

    static std::u32string marcatore(int n, const std::string& tipo) {
        if (tipo == "a" || tipo == "A") {
            std::u32string s;
            for (int k = std::max(n, 1); k > 0; k = (k - 1) / 26)
                s.insert(s.begin(), static_cast<char32_t>((tipo == "a" ? U'a' : U'A') + (k - 1) % 26));
            return s;
        }
        return Utf32(std::to_string(n));
    }

    struct Lista {
        bool numerata;
        int contatore;
        std::string tipo;
    };
    CostruttoreBlocchi& blocchi_;
    std::vector<Lista> liste_;
    int inVoce_ = 0;
};

}  // namespace

void LeggiHtml(const xmlNode* radice, CostruttoreBlocchi& blocchi) {
    LettoreHtml lettore(blocchi);
    lettore.nodo(radice, 0, 0);
    blocchi.chiudi();
}

}  // namespace velmarin::lettori
