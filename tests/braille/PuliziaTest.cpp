// The cleaning of the decoded text: lines, form feeds and spaces as the translation takes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Pulizia.h"

using namespace velmarin;

namespace {

// What the translation is told, as text: each line between [], a form feed as <FF>.
struct Registro : DestinazionePulizia {
    std::u32string riga;
    std::vector<std::u32string> eventi;
    void testo(std::u32string_view t) override { riga += t; }
    void fineRiga() override { eventi.push_back(U"[" + std::exchange(riga, {}) + U"]"); }
    void saltoPagina() override {
        EXPECT_TRUE(riga.empty()) << "a form feed inside an open line";
        eventi.push_back(U"<FF>");
    }
};

std::vector<std::u32string> pulito(std::u32string_view testo, std::size_t pezzo,
                                   RegolaRighe regola = RegolaRighe::AncheLf) {
    Registro r;
    Pulizia p(r, regola);
    for (std::size_t i = 0; i < testo.size(); i += pezzo) p.aggiungi(testo.substr(i, pezzo));
    p.fine();
    EXPECT_TRUE(r.riga.empty());
    return r.eventi;
}

using Eventi = std::vector<std::u32string>;

TEST(Pulizia, LinesFormFeedsSpacesAndInvisibleCharactersWhateverThePieces) {
    struct Caso {
        std::u32string testo;
        Eventi atteso;
    } casi[] = {
        {U"", {}},
        {U"a", {U"[a]"}},
        {U"a\r\nb\nc\rd", {U"[a]", U"[b]", U"[c]", U"[d]"}},
        {U"a\r\n", {U"[a]"}},
        {U"\n\n", {U"[]", U"[]"}},  // empty lines stay
        {U"a\u2028b\u2029c\u0085d", {U"[a]", U"[b]", U"[c]", U"[d]"}},
        // A form feed starts a page; a line of form feeds alone gives no empty line.
        {U"a\fb", {U"[a]", U"<FF>", U"[b]"}},
        {U"a\n\f\nb", {U"[a]", U"<FF>", U"[b]"}},
        {U"\fa\f", {U"<FF>", U"[a]", U"<FF>"}},
        {U"a\f\fb\n", {U"[a]", U"<FF>", U"<FF>", U"[b]"}},
        // Every Unicode space is a space, a tab one blank; soft hyphens and zero-width
        // characters go, the line they leave stays.
        {U"a\tb\u00A0c\u2003d\u202Fe\u3000f", {U"[a b c d e f]"}},
        {U"con\u00ADtro\u200Bllo\uFEFF", {U"[controllo]"}},
        {U"\u00AD\nz", {U"[]", U"[z]"}},
        // What the table may lack is the translation's to tell: it stays.
        {U"\u0007€ñ", {U"[\u0007€ñ]"}},
    };
    for (std::size_t pezzo : {1u, 2u, 1000u})
        for (const auto& c : casi) EXPECT_EQ(pulito(c.testo, pezzo), c.atteso);
}

TEST(Pulizia, WhereLfAloneIsNoLineEndItIsASpace) {
    EXPECT_EQ(pulito(U"a\nb\r\nc", 1, RegolaRighe::SoloCr), (Eventi{U"[a b]", U"[c]"}));
}

}  // namespace
