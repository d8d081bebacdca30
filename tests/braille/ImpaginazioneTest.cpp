// The layout on its own, with cells made up from letters: the rules as properties over a table of
// texts and page sizes, and the cases that the properties do not pin down.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Impaginazione.h"

using namespace velmarin;

namespace {

// A letter's made-up cell: the space is the blank cell, every other character its own code's
// dots ("$" would be the hyphen cell: the texts have none).
std::u32string celle(const std::string& testo) {
    std::u32string s;
    // Reading each byte as unsigned keeps bytes from 0x80 up from turning negative. One byte gives
    // one cell: "a", 0x61, becomes 0x2861, and testoDi subtracts the same 0x2800 to get the letter
    // back.
    for (unsigned char c : testo) s += c == ' ' ? kCellaVuota : char32_t(0x2800 + c);
    return s;
}

// One laid-out line with its own copy of the cells. Pagine::riga empties info.celle, so checks
// must read the cells from celle and only the other fields from info.
struct Riga {
    std::u32string celle;
    RigaBraille info;
};

// Keeps the lines and the pages as they come.
struct Pagine : UscitaPagine {
    // Starts with one open, empty page, so that back() is valid from the first line on.
    std::vector<std::vector<Riga>> pagine{{}};
    void riga(const RigaBraille& r) override {
        Riga copia{std::u32string(r.celle), r};
        // The copy may outlive the cells that the callback was given, so the kept info must not go
        // on referring to them.
        copia.info.celle = {};
        pagine.back().push_back(copia);
    }
    // Opening the next page at once means that after the closing form feed the last element is an
    // empty page.
    void finePagina() override { pagine.emplace_back(); }
    // Closed pages: the last element is the page that no form feed has closed.
    std::size_t chiuse() const { return pagine.size() - 1; }
    // Drops the page borders, so that a paragraph running over several pages can be followed line
    // by line.
    std::vector<Riga> righe() const {
        std::vector<Riga> r;
        for (const auto& p : pagine) r.insert(r.end(), p.begin(), p.end());
        return r;
    }
};

// Lays out `paragrafi` on pages of c cells and r lines, in pieces of `pezzo` cells.
Pagine impagina(const std::vector<std::string>& paragrafi, std::size_t c, std::size_t r,
                std::size_t pezzo = 1000, const Sillabatore& sillabe = nullptr) {
    Pagine uscita;
    Impaginatore imp(uscita, c, r);
    for (const std::string& p : paragrafi) {
        // Named because the pieces passed below are views into it: it has to live until the
        // paragraph is ended.
        const std::u32string tutte = celle(p);
        // Seven cells in pieces of 3 go in as 3, 3 and 1. An empty paragraph adds nothing and
        // reaches the layout through fineParagrafo alone.
        for (std::size_t i = 0; i < tutte.size(); i += pezzo)
            imp.aggiungi(std::u32string_view(tutte).substr(i, pezzo), sillabe);
        imp.fineParagrafo();
    }
    imp.fine();
    // Checked in every layout made here, after fine() has closed the last page: the layout's own
    // count must match the form feeds received.
    EXPECT_EQ(imp.pagine(), static_cast<long long>(uscita.chiuse()));
    return uscita;
}

// The words between blank cells. A run of blanks gives no empty word, since a word is stored only
// when it has cells, and std::exchange empties it for the next.
std::vector<std::u32string> parole(std::u32string_view s) {
    std::vector<std::u32string> r;
    std::u32string p;
    for (char32_t c : s) {
        if (c != kCellaVuota) {
            p += c;
        } else if (!p.empty()) {
            r.push_back(std::exchange(p, {}));
        }
    }
    if (!p.empty()) r.push_back(p);
    return r;
}

// Runs 7 texts over 4 widths, 4 page lengths and 2 piece sizes, 224 layouts, and rebuilds each
// paragraph from its lines rather than comparing with fixed output.
TEST(Impaginatore, KeepsItsRulesOverATableOfTextsAndPageSizes) {
    const std::vector<std::vector<std::string>> testi = {
        {"Nel mezzo del cammin di nostra vita mi ritrovai per una selva oscura",
         "che la diritta via era smarrita."},
        {"", "", "una", "", ""},
        {"   rientro di tre", "  due", "parolalunghissimachenonentrainunariga e poi corte"},
        {"a  b   c    d     e      f", "x"},
        {"spazi alla fine     ", "     ", "fine"},
        {std::string(95, 'k'), std::string(10, 'j') + " " + std::string(31, 'q')},
        {"uno due tre quattro cinque sei sette otto nove dieci undici dodici tredici "
         "quattordici quindici sedici diciassette diciotto diciannove venti"},
    };
    // Ten cells is the narrowest page here, so that several words must be split. Pieces of 3 cut
    // words between calls, while 1000 is longer than any paragraph and passes each one whole.
    for (std::size_t c : {10u, 11u, 17u, 40u})
        for (std::size_t r : {1u, 2u, 5u, 25u})
            for (std::size_t pezzo : {3u, 1000u})
                for (const auto& testo : testi) {
                    const Pagine out = impagina(testo, c, r, pezzo);
                    const auto dove = ::testing::Message() << "c=" << c << " r=" << r
                                                           << " pezzo=" << pezzo << " text "
                                                           << testo.front();
                    // Every page but the last holds exactly r lines; the last has at least one.
                    ASSERT_EQ(out.pagine.back().size(), 0u) << dove << ": lines after the last page";
                    for (std::size_t p = 0; p + 1 < out.chiuse(); ++p)
                        EXPECT_EQ(out.pagine[p].size(), r) << dove;
                    EXPECT_GE(out.pagine[out.chiuse() - 1].size(), 1u) << dove;

                    // Paragraph by paragraph: no line over c cells, nothing lost, and a word split
                    // only when it is longer than a line.
                    const std::vector<Riga> righe = out.righe();
                    // Runs over the lines of the whole text and is not reset between paragraphs,
                    // so that lines too many or too few show up at the end.
                    std::size_t k = 0;
                    for (const std::string& paragrafo : testo) {
                        std::u32string rimesso;
                        std::vector<std::pair<std::u32string, int>> pezzi;  // word, lines it spans
                        // Tells whether the line before stopped inside a word. It starts false in
                        // each paragraph, because no word runs from one into the next.
                        bool continua = false;
                        for (;; ++k) {
                            // Stops the walk if no line is marked as the paragraph's last, which
                            // would otherwise read past the end.
                            ASSERT_LT(k, righe.size()) << dove;
                            const Riga& riga = righe[k];
                            EXPECT_LE(riga.celle.size(), c) << dove;
                            std::u32string proprie = riga.celle;
                            // The hyphen cell belongs to the layout, not to the text, so it is
                            // taken off before rebuilding. The width check above has already
                            // counted it.
                            if (riga.info.divisione == Divisione::Sillaba) {
                                ASSERT_FALSE(proprie.empty());
                                EXPECT_EQ(proprie.back(), kTrattinoBraille) << dove;
                                proprie.pop_back();
                            }
                            // Blanks left out of the line's cells are told only by these two
                            // counts. Three blanks at the end of a paragraph must come back from
                            // here for the comparison to hold.
                            rimesso += std::u32string(riga.info.spaziPrima, kCellaVuota) + proprie +
                                       std::u32string(riga.info.spaziDopo, kCellaVuota);
                            std::vector<std::u32string> qui = parole(proprie);
                            for (std::size_t w = 0; w < qui.size(); ++w) {
                                // The first word carries on the one before only if that line ended
                                // in a split and this one does not open with a blank.
                                if (w == 0 && continua && !proprie.empty() && proprie[0] != kCellaVuota) {
                                    pezzi.back().first += qui[w];
                                    ++pezzi.back().second;
                                } else {
                                    pezzi.push_back({qui[w], 1});
                                }
                            }
                            // Covers both a split with a hyphen and a plain cut.
                            continua = riga.info.divisione != Divisione::Nessuna;
                            if (riga.info.fineParagrafo) break;
                        }
                        // The break leaves k on the paragraph's last line, so this moves to the
                        // next paragraph's first.
                        ++k;
                        EXPECT_EQ(rimesso, celle(paragrafo)) << dove << ": cells lost";
                        std::vector<std::u32string> ricomposte;
                        for (const auto& [parola, righeOccupate] : pezzi) {
                            ricomposte.push_back(parola);
                            if (righeOccupate > 1) {
                                // With 10 cells a line, the word of ten "j" must stay whole, as 10
                                // is not over 10, while the 31 "q" may be split.
                                EXPECT_GT(parola.size(), c) << dove;
                            }
                        }
                        // Catches a word broken without its line saying so: the cells would still
                        // add up, but it would count as two words here.
                        EXPECT_EQ(ricomposte, parole(celle(paragrafo))) << dove;
                    }
                    EXPECT_EQ(k, righe.size()) << dove;
                }
}

// The lines as plain text with "<FF>" after each closed page. The last page is still open, so its
// mark is taken off again.
std::vector<std::string> testoDi(const Pagine& out) {
    std::vector<std::string> r;
    for (const auto& p : out.pagine) {
        for (const Riga& riga : p) {
            std::string s;
            for (char32_t x : riga.celle) s += x == kCellaVuota ? ' ' : x == kTrattinoBraille ? '-' : char(x - 0x2800);
            r.push_back(s);
        }
        r.push_back("<FF>");
    }
    r.pop_back();
    return r;
}

TEST(Impaginatore, LinesBreakAtBlanksAndKeepTheParagraphsIndentAndEmptyLines) {
    // "  aaa bbb" takes 9 cells and " ccc" would make 13, so the line ends there. The blanks at
    // the break and at the paragraph's end are not laid out.
    EXPECT_EQ(testoDi(impagina({"  aaa bbb ccc ddd", "", "eee   "}, 10, 25)),
              (std::vector<std::string>{"  aaa bbb", "ccc ddd", "", "eee", "<FF>"}));
}

TEST(Impaginatore, AWordLongerThanALineIsSplitAtItsLastSyllableThatFitsElseCut) {
    // Offers a break every three letters, counted from the word's start: 3, 6, 9 and 12 for the
    // fifteen letters below.
    const Sillabatore ogniTre = [](std::size_t inizio, std::size_t fine) {
        std::vector<std::size_t> p;
        for (std::size_t i = 3; i < fine - inizio; i += 3) p.push_back(i);
        return p;
    };
    // The hyphen needs a cell too: 9 letters and the hyphen fill the 10 cells, while 12 would not
    // fit. The long word starts on a new line, not after "xy".
    EXPECT_EQ(testoDi(impagina({"xy abcdefghijklmno"}, 10, 25, 1000, ogniTre)),
              (std::vector<std::string>{"xy", "abcdefghi-", "jklmno", "<FF>"}));
    // With no syllables to go by, the cut falls at the full 10 letters and adds no hyphen.
    EXPECT_EQ(testoDi(impagina({"xy abcdefghijklmno"}, 10, 25)),
              (std::vector<std::string>{"xy", "abcdefghij", "klmno", "<FF>"}));
    // A text of no blanks at all goes out a line at a time, whatever its pieces.
    EXPECT_EQ(testoDi(impagina({std::string(25, 'q')}, 10, 25, 7)),
              (std::vector<std::string>{"qqqqqqqqqq", "qqqqqqqqqq", "qqqqq", "<FF>"}));
}

TEST(Impaginatore, FormFeedsOfTheTextStartPagesAndTheEndClosesTheLastOnce) {
    struct Caso {
        const char* nome;
        // Leaves out the final "<FF>", which the loop below appends to every case.
        std::vector<std::string> atteso;
        long long pagine;
        // Drives the layout directly, because impagina never calls saltoPagina.
        std::function<void(Impaginatore&)> testo;
    } casi[] = {
        {"empty text: one blank page", {}, 1, [](Impaginatore&) {}},
        {"a page ended by the text, then one more line",
         {"a", "<FF>", "b"}, 2,
         [](Impaginatore& i) {
             i.aggiungi(celle("a"));
             i.fineParagrafo();
             i.saltoPagina();
             i.aggiungi(celle("b"));
             i.fineParagrafo();
         }},
        {"a form feed at the end adds no page", {"a"}, 1,
         [](Impaginatore& i) {
             i.aggiungi(celle("a"));
             i.fineParagrafo();
             i.saltoPagina();
         }},
        {"two form feeds: a blank page between", {"a", "<FF>", "<FF>", "b"}, 3,
         [](Impaginatore& i) {
             i.aggiungi(celle("a"));
             i.fineParagrafo();
             i.saltoPagina();
             // The first call ends the page of "a"; this one ends a page that has no lines.
             i.saltoPagina();
             i.aggiungi(celle("b"));
             i.fineParagrafo();
         }},
        {"a form feed after a full page ends only that page", {"a", "b", "<FF>", "c"}, 2,
         [](Impaginatore& i) {
             for (const char* r : {"a", "b"}) {
                 i.aggiungi(celle(r));
                 i.fineParagrafo();
             }
             // Two lines already fill a page here, so this must not add a blank one between "b"
             // and "c".
             i.saltoPagina();
             i.aggiungi(celle("c"));
             i.fineParagrafo();
         }},
    };
    for (const auto& c : casi) {
        Pagine out;
        Impaginatore imp(out, 10, 2);
        c.testo(imp);
        // Closes a page even when nothing was added, but not a second time when the text ended
        // with a form feed.
        imp.fine();
        std::vector<std::string> atteso = c.atteso;
        atteso.push_back("<FF>");
        EXPECT_EQ(testoDi(out), atteso) << c.nome;
        EXPECT_EQ(imp.pagine(), c.pagine) << c.nome;
    }
}

}  // namespace
