// ODT: content.xml's text, with the styles of content.xml and styles.xml for emphasis, page
// breaks and list markers.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "Interni.h"

namespace velmarin::lettori {

namespace {

struct StileOdt {
    unsigned enfasi = 0;
    bool salto = false;
    std::string genitore;
};
struct LivelloLista {
    bool numeri = false;
    std::string formato = "1", prefisso, suffisso;
};

const xmlNode* figlio(const xmlNode* n, const char* nome) {
    for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (E(c, nome)) return c;
    return nullptr;
}

class LettoreOdt {
public:
    explicit LettoreOdt(CostruttoreBlocchi& b) : blocchi_(b) {}

    void stili(const xmlNode* n, int profondita = 0) {
        if (profondita > 8) return;
        for (const xmlNode* c = n->children; c; c = c->next) {
            if (E(c, "style")) {
                StileOdt s;
                s.genitore = Attributo(c, "parent-style-name");
                if (const xmlNode* t = figlio(c, "text-properties")) {
                    if (Attributo(t, "font-style") == "italic") s.enfasi |= kCorsivo;
                    if (Attributo(t, "font-weight") == "bold") s.enfasi |= kGrassetto;
                    const std::string u = Attributo(t, "text-underline-style");
                    if (!u.empty() && u != "none") s.enfasi |= kSottolineato;
                }
                if (const xmlNode* p = figlio(c, "paragraph-properties"))
                    s.salto = Attributo(p, "break-before") == "page";
                stili_[Attributo(c, "name")] = s;
            } else if (E(c, "list-style")) {
                auto& livelli = liste_[Attributo(c, "name")];
                for (const xmlNode* l = c->children; l; l = l->next) {
                    if (!E(l, "list-level-style-number") && !E(l, "list-level-style-bullet")) continue;
                    LivelloLista v;
                    v.numeri = E(l, "list-level-style-number");
                    v.formato = Attributo(l, "num-format");
                    v.prefisso = Attributo(l, "num-prefix");
                    v.suffisso = Attributo(l, "num-suffix");
                    livelli[std::atoi(Attributo(l, "level").c_str())] = v;
                }
            } else {
                stili(c, profondita + 1);
            }
        }
    }

    void corpo(const xmlNode* n, int profondita) {
        if (profondita > kProfonditaMassima) throw Problema{"è annidato troppo in profondità"};
        for (const xmlNode* c = n->children; c; c = c->next) {
            if (E(c, "h")) {
                salto(c);
                blocchi_.apri(TipoBlocco::Titolo, std::clamp(std::atoi(Attributo(c, "outline-level").c_str()), 1, 6));
                testo(c, enfasi(Attributo(c, "style-name")), profondita + 1);
                blocchi_.chiudi();
                note();
            } else if (E(c, "p")) {
                salto(c);
                if (voce_) {
                    blocchi_.apri(TipoBlocco::Voce, static_cast<int>(pila_.size()), segno());
                    voce_ = false;
                } else if (!inRiga_) {
                    blocchi_.apri(TipoBlocco::Paragrafo);
                }
                testo(c, enfasi(Attributo(c, "style-name")), profondita + 1);
                if (!inRiga_) {
                    blocchi_.chiudi();
                    note();
                } else {
                    blocchi_.testo(U" ", 0);
                }
            } else if (E(c, "list")) {
                std::string stile = Attributo(c, "style-name");
                if (stile.empty() && !pila_.empty()) stile = pila_.back().stile;
                pila_.push_back({stile, 0});
                corpo(c, profondita + 1);
                pila_.pop_back();
            } else if ((E(c, "list-item") || E(c, "list-header")) && !pila_.empty()) {
                ++pila_.back().contatore;
                voce_ = E(c, "list-item");
                corpo(c, profondita + 1);
                voce_ = false;
            } else if (E(c, "table-row")) {
                blocchi_.apri(TipoBlocco::Paragrafo);
                inRiga_ = true;
                bool prima = true;
                for (const xmlNode* cella = c->children; cella; cella = cella->next) {
                    if (!E(cella, "table-cell")) continue;
                    if (!prima) blocchi_.separaCelle();
                    prima = false;
                    corpo(cella, profondita + 1);
                }
                inRiga_ = false;
                blocchi_.chiudi();
                note();
            } else if (E(c, "soft-page-break")) {
                blocchi_.separatore(TipoBlocco::PaginaStampa);
            } else if (E(c, "section") || E(c, "table") || E(c, "table-rows") ||
                       E(c, "table-header-rows") || E(c, "text") || E(c, "index-body")) {
                corpo(c, profondita + 1);
            }
        }
    }

private:
    unsigned enfasi(std::string nome) const {
        unsigned e = 0;
        for (int passi = 0; !nome.empty() && passi < 16; ++passi) {
            const auto it = stili_.find(nome);
            if (it == stili_.end()) break;
            e |= it->second.enfasi;
            nome = it->second.genitore;
        }
        return e;
    }
    void salto(const xmlNode* p) {
        std::string nome = Attributo(p, "style-name");
        for (int passi = 0; !nome.empty() && passi < 16; ++passi) {
            const auto it = stili_.find(nome);
            if (it == stili_.end()) break;
            if (it->second.salto) {
                blocchi_.separatore(TipoBlocco::SaltoPagina);
                blocchi_.separatore(TipoBlocco::PaginaStampa);
                return;
            }
            nome = it->second.genitore;
        }
    }
    std::u32string segno() const {
        const int livello = static_cast<int>(pila_.size());
        const auto it = liste_.find(pila_.back().stile);
        if (it == liste_.end()) return std::u32string(1, kPuntoElenco);
        const auto l = it->second.find(livello);
        if (l == it->second.end() || !l->second.numeri) return std::u32string(1, kPuntoElenco);
        const int n = pila_.back().contatore;
        std::u32string numero;
        if (l->second.formato == "a" || l->second.formato == "A") {
            for (int k = std::max(n, 1); k > 0; k = (k - 1) / 26)
                numero.insert(numero.begin(), static_cast<char32_t>((l->second.formato == "a" ? U'a' : U'A') + (k - 1) % 26));
        } else {
            numero = Utf32(std::to_string(n));
        }
        return Utf32(l->second.prefisso) + numero + Utf32(l->second.suffisso);
    }

    void testo(const xmlNode* n, unsigned e, int profondita) {
        if (profondita > kProfonditaMassima) throw Problema{"è annidato troppo in profondità"};
        for (const xmlNode* c = n->children; c; c = c->next) {
            if (c->type == XML_TEXT_NODE) {
                blocchi_.testo(Utf32(c->content), e);
            } else if (E(c, "span") || E(c, "a") || E(c, "meta") || E(c, "ruby") || E(c, "ruby-base")) {
                testo(c, e | enfasi(Attributo(c, "style-name")), profondita + 1);
            } else if (E(c, "s")) {
                blocchi_.testo(U" ", e);
            } else if (E(c, "tab") || E(c, "line-break")) {
                blocchi_.testo(U" ", e);
            } else if (E(c, "soft-page-break")) {
                blocchi_.separatore(TipoBlocco::PaginaStampa);
            } else if (E(c, "note")) {
                note_.push_back(c);
                blocchi_.testo(TraSegni(U"(", Utf32(std::to_string(noteDette_ + note_.size())), U")"), e);
            } else if (E(c, "frame")) {
                for (const xmlNode* f = c->children; f; f = f->next)
                    if (E(f, "desc") || E(f, "title")) {
                        xmlChar* t = xmlNodeGetContent(f);
                        blocchi_.testo(TraSegni(U" [Immagine: ", Utf32(t), U"] "), 0);
                        xmlFree(t);
                        break;
                    }
            } else if (campo(c)) {
                // A field (a date, a page number, "Tabella 1", a cross-reference) holds the text
                // it shows.
                testo(c, e, profondita + 1);
            }
        }
    }

    // An element of the text's own namespace that is not left out: the fields and whatever
    // else shows its content in the line.
    static bool campo(const xmlNode* c) {
        static const char* const fuori[] = {"hidden-text", "hidden-paragraph", "ruby-text",
                                            "note-citation", "tracked-changes", "changed-region"};
        if (c->type != XML_ELEMENT_NODE || !c->ns || !c->ns->href ||
            std::strcmp(reinterpret_cast<const char*>(c->ns->href),
                        "urn:oasis:names:tc:opendocument:xmlns:text:1.0") != 0)
            return false;
        for (const char* f : fuori)
            if (E(c, f)) return false;
        return true;
    }

    void note() {
        std::vector<const xmlNode*> note;
        note.swap(note_);
        for (const xmlNode* n : note) {
            ++noteDette_;
            if (const xmlNode* corpoNota = figlio(n, "note-body")) {
                blocchi_.apri(TipoBlocco::Paragrafo);
                blocchi_.testo(TraSegni(U"Nota ", Utf32(std::to_string(noteDette_)), U": "), 0);
                inRiga_ = true;
                corpo(corpoNota, 1);
                inRiga_ = false;
                blocchi_.chiudi();
            }
        }
    }

    struct Aperta {
        std::string stile;
        int contatore;
    };
    CostruttoreBlocchi& blocchi_;
    std::map<std::string, StileOdt> stili_;
    std::map<std::string, std::map<int, LivelloLista>> liste_;
    std::vector<Aperta> pila_;
    std::vector<const xmlNode*> note_;
    std::size_t noteDette_ = 0;
    bool voce_ = false, inRiga_ = false;
};

}  // namespace

void LeggiOdt(Contenitore& contenitore, CostruttoreBlocchi& blocchi) {
    LettoreOdt lettore(blocchi);
    Doc stili;
    if (auto s = contenitore.parte("styles.xml", false)) {
        stili = ParseXml(*s, "styles.xml");
        lettore.stili(xmlDocGetRootElement(stili.get()));
    }
    const Doc d = ParseXml(*contenitore.parte("content.xml"), "content.xml");
    lettore.stili(xmlDocGetRootElement(d.get()));
    const xmlNode* corpo = nullptr;
    for (const xmlNode* c = xmlDocGetRootElement(d.get())->children; c; c = c->next)
        if (E(c, "body")) corpo = c;
    if (!corpo) throw Problema{"la sua parte content.xml non ha un corpo"};
    blocchi.separatore(TipoBlocco::PaginaStampa, "1");
    lettore.corpo(corpo, 0);
    blocchi.chiudi();
}

}  // namespace velmarin::lettori
