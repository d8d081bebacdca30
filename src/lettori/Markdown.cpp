// Markdown (CommonMark with tables), with md4c: its blocks and spans as they are parsed.
#include <md4c.h>

#include <vector>

#include "Interni.h"

namespace velmarin::lettori {

namespace {

struct StatoMd {
    CostruttoreBlocchi* blocchi;
    struct Lista {
        bool numerata;
        unsigned contatore;
        char delimitatore;
    };
    std::vector<Lista> liste;
    unsigned enfasi = 0;
    int cella = 0;
    int profondita = 0;
};

int entra(MD_BLOCKTYPE tipo, void* dettaglio, void* u) {
    auto& s = *static_cast<StatoMd*>(u);
    if (++s.profondita > kProfonditaMassima) return 1;
    switch (tipo) {
    case MD_BLOCK_H:
        s.blocchi->apri(TipoBlocco::Titolo, static_cast<int>(static_cast<MD_BLOCK_H_DETAIL*>(dettaglio)->level));
        break;
    case MD_BLOCK_P:
    case MD_BLOCK_CODE:
        if (s.liste.empty() || !s.blocchi->aperto()) s.blocchi->apri(TipoBlocco::Paragrafo);
        break;
    case MD_BLOCK_UL:
        s.blocchi->chiudi();
        s.liste.push_back({false, 0, 0});
        break;
    case MD_BLOCK_OL: {
        s.blocchi->chiudi();
        const auto* d = static_cast<MD_BLOCK_OL_DETAIL*>(dettaglio);
        s.liste.push_back({true, d->start - 1, d->mark_delimiter});
        break;
    }
    case MD_BLOCK_LI: {
        std::u32string segno(1, kPuntoElenco);
        if (!s.liste.empty() && s.liste.back().numerata) {
            auto& l = s.liste.back();
            ++l.contatore;
            segno = Utf32(std::to_string(l.contatore)) + static_cast<char32_t>(l.delimitatore);
        }
        s.blocchi->apri(TipoBlocco::Voce, static_cast<int>(std::max<std::size_t>(s.liste.size(), 1)), segno);
        break;
    }
    case MD_BLOCK_TR:
        s.blocchi->apri(TipoBlocco::Paragrafo);
        s.cella = 0;
        break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
        if (s.cella++ > 0) s.blocchi->separaCelle();
        break;
    case MD_BLOCK_HR:
    case MD_BLOCK_QUOTE:
    case MD_BLOCK_TABLE:
        s.blocchi->chiudi();
        break;
    default: break;
    }
    return 0;
}

int esci(MD_BLOCKTYPE tipo, void*, void* u) {
    auto& s = *static_cast<StatoMd*>(u);
    --s.profondita;
    switch (tipo) {
    case MD_BLOCK_H:
    case MD_BLOCK_LI:
    case MD_BLOCK_TR:
        s.blocchi->chiudi();
        break;
    case MD_BLOCK_P:
    case MD_BLOCK_CODE:
        if (s.liste.empty()) s.blocchi->chiudi(); else s.blocchi->testo(U" ", 0);
        break;
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
        s.blocchi->chiudi();
        if (!s.liste.empty()) s.liste.pop_back();
        break;
    default: break;
    }
    return 0;
}

unsigned bit(MD_SPANTYPE tipo) {
    if (tipo == MD_SPAN_EM) return kCorsivo;
    if (tipo == MD_SPAN_STRONG) return kGrassetto;
    if (tipo == MD_SPAN_U) return kSottolineato;
    return 0;
}
int entraSpan(MD_SPANTYPE tipo, void* dettaglio, void* u) {
    auto& s = *static_cast<StatoMd*>(u);
    s.enfasi |= bit(tipo);
    if (tipo == MD_SPAN_IMG) {
        (void)dettaglio;
        s.blocchi->testo(U" [Immagine: ", 0);
    }
    return 0;
}
int esciSpan(MD_SPANTYPE tipo, void*, void* u) {
    auto& s = *static_cast<StatoMd*>(u);
    s.enfasi &= ~bit(tipo);
    if (tipo == MD_SPAN_IMG) s.blocchi->testo(U"] ", 0);
    return 0;
}
int testo(MD_TEXTTYPE tipo, const MD_CHAR* t, MD_SIZE n, void* u) {
    auto& s = *static_cast<StatoMd*>(u);
    switch (tipo) {
    case MD_TEXT_HTML: break;
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR: s.blocchi->testo(U" ", s.enfasi); break;
    case MD_TEXT_NULLCHAR: s.blocchi->testo(U"\uFFFD", s.enfasi); break;
    case MD_TEXT_ENTITY: {
        const std::string_view e(t, n);
        const char32_t c = e == "&amp;" ? U'&' : e == "&lt;" ? U'<' : e == "&gt;" ? U'>'
                         : e == "&quot;" ? U'"' : e == "&nbsp;" ? U' ' : e == "&rsquo;" ? U'’' : 0;
        if (c) s.blocchi->testo(std::u32string(1, c), s.enfasi);
        else s.blocchi->testo(Utf32(e), s.enfasi);
        break;
    }
    default: s.blocchi->testo(Utf32(std::string_view(t, n)), s.enfasi);
    }
    return 0;
}

}  // namespace

void LeggiMarkdown(const std::string& byte, CostruttoreBlocchi& blocchi) {
    StatoMd stato{&blocchi, {}, 0, 0, 0};
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_FLAG_TABLES;
    parser.enter_block = entra;
    parser.leave_block = esci;
    parser.enter_span = entraSpan;
    parser.leave_span = esciSpan;
    parser.text = testo;
    std::string_view t(byte);
    if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    if (t.size() > 0x7FFFFFFF) throw Problema{"è troppo grande"};
    if (md_parse(t.data(), static_cast<MD_SIZE>(t.size()), &parser, &stato) != 0)
        throw Problema{"è annidato troppo in profondità"};
    blocchi.chiudi();
}

}  // namespace velmarin::lettori
