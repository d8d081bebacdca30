#include "Documento.h"

namespace velmarin {

namespace {
bool bianco(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == 0xA0 ||
           c == 0x2028 || c == 0x2029 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}
bool invisibile(char32_t c) {
    return c == 0xAD || c == 0x200B || c == 0x200C || c == 0x200D || c == 0xFEFF || c < 0x20;
}
}  // namespace

void CostruttoreBlocchi::apri(TipoBlocco tipo, int livello, std::u32string segno) {
    chiudi();
    blocco_ = Blocco{};
    blocco_.tipo = tipo;
    blocco_.livello = livello;
    blocco_.segno = std::move(segno);
    aperto_ = true;
    spazio_ = false;
}

void CostruttoreBlocchi::testo(std::u32string_view testo, unsigned enfasi) {
    if (!aperto_) apri(TipoBlocco::Paragrafo);
    for (char32_t c : testo) {
        if (bianco(c)) {
            spazio_ = true;
            continue;
        }
        if (invisibile(c)) continue;
        auto& pezzi = blocco_.pezzi;
        if (spazio_ && !pezzi.empty()) {
            // The blank takes the emphasis of the words it stands between only when both have it.
            if (pezzi.back().enfasi == enfasi)
                pezzi.back().testo += U' ';
            else
                pezzi.push_back({U" ", pezzi.back().enfasi & enfasi});
        }
        spazio_ = false;
        if (pezzi.empty() || pezzi.back().enfasi != enfasi) pezzi.push_back({{}, enfasi});
        pezzi.back().testo += c;
        ++caratteri_;
    }
}

void CostruttoreBlocchi::separaCelle() {
    spazio_ = false;
    testo(kSeparatoreCelle, kNessunaEnfasi);
}

void CostruttoreBlocchi::chiudi() {
    if (aperto_) {
        aperto_ = false;
        if (!blocco_.pezzi.empty()) destinazione_.blocco(blocco_);
        blocco_.pezzi.clear();
    }
    for (const Blocco& b : pendenti_) destinazione_.blocco(b);
    pendenti_.clear();
}

void CostruttoreBlocchi::separatore(TipoBlocco tipo, std::string numero) {
    Blocco b;
    b.tipo = tipo;
    b.numero = std::move(numero);
    // A print page that begins inside a paragraph is marked after it: the paragraph stays whole.
    if (aperto_ && tipo == TipoBlocco::PaginaStampa) {
        pendenti_.push_back(std::move(b));
        return;
    }
    chiudi();
    destinazione_.blocco(b);
}

}  // namespace velmarin
