// DOCX: word/document.xml's paragraphs, with their styles' outline levels (styles.xml), their
// lists (numbering.xml) and their footnotes (footnotes.xml), each note after its paragraph.
#include <map>
#include <vector>

#include "Interni.h"
#include "Lettori.h"

namespace velmarin::lettori {

namespace {

struct Stile {
    int livello = -1;  // outline level, 0-based
    std::string base;
    std::string numId, ilvl;
};

struct Livello {
    std::string formato = "bullet", testo;
    int inizio = 1;
};

const xmlNode* figlio(const xmlNode* n, const char* nome) {
    for (const xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (E(c, nome)) return c;
    return nullptr;
}
std::string valore(const xmlNode* n, const char* nome) { return Attributo(figlio(n, nome), "val"); }
int intero(const std::string& s, int altrimenti) {
    try {
        return s.empty() ? altrimenti : std::stoi(s);
    } catch (...) {
        return altrimenti;
    }
}
bool acceso(const xmlNode* proprieta, const char* nome) {
    const xmlNode* n = figlio(proprieta, nome);
    if (!n) return false;
    const std::string v = Attributo(n, "val");
    return v.empty() || (v != "0" && v != "false" && v != "none");
}

std::u32string romano(int n, bool maiuscolo) {
    static const std::pair<int, const char*> cifre[] = {{1000, "m"}, {900, "cm"}, {500, "d"},
        {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"}, {40, "xl"}, {10, "x"}, {9, "ix"},
        {5, "v"}, {4, "iv"}, {1, "i"}};
    std::string s;
    for (const auto& [v, c] : cifre)
        while (n >= v && s.size() < 40) {
            s += c;
            n -= v;
        }
    if (maiuscolo)
        for (char& c : s) c = static_cast<char>(c - 'a' + 'A');
    return Utf32(s);
}
std::u32string numero(int n, const std::string& formato) {
    if (formato == "lowerLetter" || formato == "upperLetter") {
        std::u32string s;
        for (int k = std::max(n, 1); k > 0; k = (k - 1) / 26)
            s.insert(s.begin(), static_cast<char32_t>((formato[0] == 'l' ? U'a' : U'A') + (k - 1) % 26));
        return s;
    }
    if (formato == "lowerRoman") return romano(n, false);
    if (formato == "upperRoman") return romano(n, true);
    return Utf32(std::to_string(n));
}

class LettoreDocx {
public:
    LettoreDocx(Contenitore& c, CostruttoreBlocchi& b) : blocchi_(b) {
        if (auto s = c.parte("word/styles.xml", false)) leggiStili(*s);
        if (auto s = c.parte("word/numbering.xml", false)) leggiNumerazione(*s);
        if (auto s = c.parte("word/footnotes.xml", false)) note_ = ParseXml(*s, "word/footnotes.xml");
    }

    void leggi(const xmlNode* corpo, int profondita = 0) {
        if (profondita > kProfonditaMassima) throw Problema{"è annidato troppo in profondità"};
        for (const xmlNode* n = corpo->children; n; n = n->next) {
            if (E(n, "p")) {
                paragrafo(n);
            } else if (E(n, "tbl")) {
                for (const xmlNode* r = n->children; r; r = r->next)
                    if (E(r, "tr")) riga(r, profondita);
            } else if (E(n, "sdt") || E(n, "customXml") || E(n, "sdtContent") || E(n, "ins") ||
                       E(n, "smartTag")) {
                leggi(n, profondita + 1);
            }
        }
    }

private:
    void leggiStili(const std::string& byte) {
        const Doc d = ParseXml(byte, "word/styles.xml");
        for (const xmlNode* s = xmlDocGetRootElement(d.get())->children; s; s = s->next) {
            if (!E(s, "style")) continue;
            Stile st;
            const xmlNode* ppr = figlio(s, "pPr");
            st.livello = intero(valore(ppr, "outlineLvl"), -1);
            st.base = valore(s, "basedOn");
            if (const xmlNode* num = figlio(ppr, "numPr")) {
                st.numId = valore(num, "numId");
                st.ilvl = valore(num, "ilvl");
            }
            stili_[Attributo(s, "styleId")] = st;
        }
    }
    void leggiNumerazione(const std::string& byte) {
        const Doc d = ParseXml(byte, "word/numbering.xml");
        std::map<std::string, std::map<int, Livello>> astratti;
        const xmlNode* radice = xmlDocGetRootElement(d.get());
        for (const xmlNode* a = radice->children; a; a = a->next) {
            if (!E(a, "abstractNum")) continue;
            auto& livelli = astratti[Attributo(a, "abstractNumId")];
            for (const xmlNode* l = a->children; l; l = l->next) {
                if (!E(l, "lvl")) continue;
                Livello v;
                v.formato = valore(l, "numFmt");
                v.testo = valore(l, "lvlText");
                v.inizio = intero(valore(l, "start"), 1);
                livelli[intero(Attributo(l, "ilvl"), 0)] = v;
            }
        }
        for (const xmlNode* n = radice->children; n; n = n->next)
            if (E(n, "num")) numerazioni_[Attributo(n, "numId")] = astratti[valore(n, "abstractNumId")];
    }

    // What the style gives, through the styles it is based on.
    Stile stile(std::string id) const {
        Stile r;
        for (int passi = 0; !id.empty() && passi < 32; ++passi) {
            const auto it = stili_.find(id);
            if (it == stili_.end()) break;
            if (r.livello < 0) r.livello = it->second.livello;
            if (r.numId.empty()) r.numId = it->second.numId;
            if (r.ilvl.empty()) r.ilvl = it->second.ilvl;
            id = it->second.base;
        }
        return r;
    }

    std::u32string segno(const std::string& numId, int ilvl) {
        const auto it = numerazioni_.find(numId);
        if (it == numerazioni_.end()) return {};
        auto& contatori = contatori_[numId];
        contatori.resize(10, 0);
        if (ilvl < 0 || ilvl > 9) ilvl = 0;
        ++contatori[static_cast<std::size_t>(ilvl)];
        for (std::size_t k = static_cast<std::size_t>(ilvl) + 1; k < contatori.size(); ++k) contatori[k] = 0;
        const Livello& l = it->second[ilvl];
        if (l.formato == "bullet" || l.formato.empty()) return std::u32string(1, kPuntoElenco);
        if (l.formato == "none") return {};
        // "%1." and the like: each %N the count of level N.
        std::u32string s;
        for (std::size_t i = 0; i < l.testo.size(); ++i) {
            if (l.testo[i] == '%' && i + 1 < l.testo.size() && l.testo[i + 1] >= '1' && l.testo[i + 1] <= '9') {
                const int k = l.testo[i + 1] - '1';
                const Livello& lk = it->second[k];
                s += numero(contatori[static_cast<std::size_t>(k)] + lk.inizio - 1, lk.formato);
                ++i;
            } else {
                s += Utf32(std::string_view(&l.testo[i], 1));
            }
        }
        return s.empty() ? numero(contatori[static_cast<std::size_t>(ilvl)] + l.inizio - 1, l.formato) : s;
    }

    void paragrafo(const xmlNode* p) {
        const xmlNode* ppr = figlio(p, "pPr");
        if (acceso(ppr, "pageBreakBefore")) blocchi_.separatore(TipoBlocco::SaltoPagina);
        const Stile st = stile(valore(ppr, "pStyle"));
        const int livello = intero(valore(ppr, "outlineLvl"), st.livello);
        std::string numId = st.numId, ilvl = st.ilvl;
        if (const xmlNode* num = figlio(ppr, "numPr")) {
            if (const std::string v = valore(num, "numId"); !v.empty()) numId = v;
            if (const std::string v = valore(num, "ilvl"); !v.empty()) ilvl = v;
        }
        if (!inRiga_) {
            if (livello >= 0 && livello < 9)
                blocchi_.apri(TipoBlocco::Titolo, std::min(livello + 1, 6));
            else if (!numId.empty() && numId != "0")
                blocchi_.apri(TipoBlocco::Voce, intero(ilvl, 0) + 1, segno(numId, intero(ilvl, 0)));
            else
                blocchi_.apri(TipoBlocco::Paragrafo);
        }
        contenuto(p, 0);
        if (!inRiga_) {
            blocchi_.chiudi();
            dopo();
        }
    }

    void contenuto(const xmlNode* n, int profondita) {
        if (profondita > kProfonditaMassima) throw Problema{"è annidato troppo in profondità"};
        for (const xmlNode* c = n->children; c; c = c->next) {
            if (E(c, "r")) {
                corsa(c);
            } else if (E(c, "hyperlink") || E(c, "smartTag") || E(c, "ins") || E(c, "sdt") ||
                       E(c, "sdtContent") || E(c, "customXml") || E(c, "fldSimple") ||
                       E(c, "moveTo") || E(c, "dir") || E(c, "bdo")) {
                contenuto(c, profondita + 1);
            }
        }
    }

    void corsa(const xmlNode* r) {
        const xmlNode* rpr = figlio(r, "rPr");
        if (acceso(rpr, "vanish")) return;
        unsigned enfasi = 0;
        if (acceso(rpr, "i")) enfasi |= kCorsivo;
        if (acceso(rpr, "b")) enfasi |= kGrassetto;
        if (acceso(rpr, "u")) enfasi |= kSottolineato;
        for (const xmlNode* c = r->children; c; c = c->next) elementoCorsa(c, enfasi, 0);
    }

    // One element of a run.
    void elementoCorsa(const xmlNode* c, unsigned enfasi, int profondita) {
        if (E(c, "t")) {
            xmlChar* t = xmlNodeGetContent(c);
            blocchi_.testo(Utf32(t), enfasi);
            xmlFree(t);
        } else if (E(c, "tab") || E(c, "cr")) {
            blocchi_.testo(U" ", enfasi);
        } else if (E(c, "noBreakHyphen")) {
            blocchi_.testo(U"-", enfasi);
        } else if (E(c, "br")) {
            if (Attributo(c, "type") == "page" && !inRiga_) {
                blocchi_.separatore(TipoBlocco::SaltoPagina);
                blocchi_.separatore(TipoBlocco::PaginaStampa);
            } else {
                blocchi_.testo(U" ", enfasi);
            }
        } else if (E(c, "lastRenderedPageBreak")) {
            blocchi_.separatore(TipoBlocco::PaginaStampa);
        } else if (E(c, "footnoteReference")) {
            const std::string id = Attributo(c, "id");
            noteAperte_.push_back(id);
            blocchi_.testo(TraSegni(U"(", Utf32(std::to_string(noteAperte_.size() + noteDette_)), U")"), enfasi);
        } else if (E(c, "drawing") || E(c, "pict")) {
            immagine(c, 0);
            caselleIn(c, 0);
        } else if (E(c, "AlternateContent") && profondita < 4) {
            // The same drawing twice, for newer and older readers: the first form alone.
            const xmlNode* scelta = figlio(c, "Choice");
            if (!scelta) scelta = figlio(c, "Fallback");
            for (const xmlNode* f = scelta ? scelta->children : nullptr; f; f = f->next)
                elementoCorsa(f, enfasi, profondita + 1);
        }
    }

    // The text boxes of a drawing, read after the paragraph that holds them, as paragraphs of
    // their own.
    void caselleIn(const xmlNode* n, int profondita) {
        if (profondita > 32) return;
        for (const xmlNode* c = n->children; c; c = c->next) {
            if (E(c, "txbxContent"))
                caselle_.push_back(c);
            else
                caselleIn(c, profondita + 1);
        }
    }

    // What follows a paragraph or a table's row: its notes, then its text boxes.
    void dopo() {
        note();
        std::vector<const xmlNode*> caselle;
        caselle.swap(caselle_);
        for (const xmlNode* c : caselle) leggi(c, 1);
    }

    void immagine(const xmlNode* n, int profondita) {
        if (profondita > 32) return;
        for (const xmlNode* c = n->children; c; c = c->next) {
            if (E(c, "docPr")) {
                const std::string descrizione = Attributo(c, "descr");
                if (!descrizione.empty()) blocchi_.testo(TraSegni(U" [Immagine: ", Utf32(descrizione), U"] "), 0);
                return;
            }
            immagine(c, profondita + 1);
        }
    }

    // A table's row: its cells in order, one paragraph.
    void riga(const xmlNode* tr, int profondita) {
        blocchi_.apri(TipoBlocco::Paragrafo);
        inRiga_ = true;
        bool prima = true;
        for (const xmlNode* tc = tr->children; tc; tc = tc->next) {
            if (!E(tc, "tc")) continue;
            if (!prima) blocchi_.separaCelle();
            prima = false;
            for (const xmlNode* p = tc->children; p; p = p->next) {
                if (E(p, "p")) {
                    contenuto(p, profondita + 1);
                    blocchi_.testo(U" ", 0);
                }
            }
        }
        inRiga_ = false;
        blocchi_.chiudi();
        dopo();
    }

    void note() {
        if (noteAperte_.empty() || !note_) return;
        for (const std::string& id : noteAperte_) {
            ++noteDette_;
            for (const xmlNode* f = xmlDocGetRootElement(note_.get())->children; f; f = f->next) {
                if (!E(f, "footnote") || Attributo(f, "id") != id) continue;
                blocchi_.apri(TipoBlocco::Paragrafo);
                blocchi_.testo(TraSegni(U"Nota ", Utf32(std::to_string(noteDette_)), U": "), 0);
                inRiga_ = true;
                for (const xmlNode* p = f->children; p; p = p->next)
                    if (E(p, "p")) {
                        contenuto(p, 1);
                        blocchi_.testo(U" ", 0);
                    }
                inRiga_ = false;
                blocchi_.chiudi();
            }
        }
        noteAperte_.clear();
    }

    CostruttoreBlocchi& blocchi_;
    std::map<std::string, Stile> stili_;
    std::map<std::string, std::map<int, Livello>> numerazioni_;
    std::map<std::string, std::vector<int>> contatori_;
    Doc note_;
    std::vector<std::string> noteAperte_;
    std::vector<const xmlNode*> caselle_;
    std::size_t noteDette_ = 0;
    bool inRiga_ = false;
};

}  // namespace

void LeggiDocx(Contenitore& contenitore, CostruttoreBlocchi& blocchi) {
    LettoreDocx lettore(contenitore, blocchi);
    const Doc d = ParseXml(*contenitore.parte("word/document.xml"), "word/document.xml");
    const xmlNode* radice = xmlDocGetRootElement(d.get());
    const xmlNode* corpo = nullptr;
    for (const xmlNode* c = radice->children; c; c = c->next)
        if (E(c, "body")) corpo = c;
    if (!corpo) throw Problema{"la sua parte word/document.xml non ha un corpo"};
    blocchi.separatore(TipoBlocco::PaginaStampa, "1");
    lettore.leggi(corpo);
    blocchi.chiudi();
}

}  // namespace velmarin::lettori
