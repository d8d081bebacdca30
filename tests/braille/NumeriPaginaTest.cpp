// The number line on its own, over the layout, with cells made up from letters and numbers
// written as BRF writes them ("#A" for 1): small pages of 20 cells and 8 lines, their exact
// lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Impaginazione.h"
#include "NumeriPagina.h"

using namespace velmarin;

namespace {

constexpr std::size_t kCelle = 20, kRighe = 8;

std::u32string celle(const std::string& testo) {
    std::u32string s;
    for (unsigned char c : testo) s += c == ' ' ? kCellaVuota : char32_t(0x2800 + c);
    return s;
}

std::string testo(std::u32string_view c) {
    std::string s;
    for (char32_t x : c) s += x == kCellaVuota ? ' ' : x == kTrattinoBraille ? '-' : char(x - 0x2800);
    return s;
}

// "12" as "#AB", "iv" as "IV": what BRF shows of the Italian table's numbers and letters.
bool numeroBrf(std::string_view numero, std::u32string& c, std::string& errore) {
    std::string brf;
    for (char x : numero) {
        if (x >= '1' && x <= '9') {
            if (brf.empty() || brf[0] != '#') brf.insert(0, "#");
            brf += char('A' + (x - '1'));
        } else if (x == '0') {
            if (brf.empty() || brf[0] != '#') brf.insert(0, "#");
            brf += 'J';
        } else if (x >= 'a' && x <= 'z') {
            brf += char(x - 'a' + 'A');
        } else {
            errore = "carattere inatteso";
            return false;
        }
    }
    c = celle(brf);
    return true;
}

// The pages as they come out: each a list of lines, "" for a blank line.
struct Pagine : UscitaPagine {
    std::vector<std::vector<std::string>> pagine{{}};
    void riga(const RigaBraille& r) override {
        if (r.celle.size() > kCelle) ADD_FAILURE() << "a line of " << r.celle.size() << " cells";
        pagine.back().push_back(testo(r.celle));
    }
    void finePagina() override { pagine.emplace_back(); }
    // The closed pages; a page left open after the end would be a fault.
    std::vector<std::vector<std::string>> chiuse() const {
        EXPECT_TRUE(pagine.back().empty()) << "lines after the last page";
        return {pagine.begin(), pagine.end() - 1};
    }
};

// A text laid out through the number line: each string a paragraph, "\f" a form feed, "@N" the
// print page N beginning there.
struct Lavoro {
    Pagine uscita;
    PagineNumerate numeri;
    Impaginatore imp;
    bool avviato = false;

    explicit Lavoro(NumerazionePagine regole, std::size_t c = kCelle, std::size_t r = kRighe)
        : numeri(uscita, c, r, regole, numeroBrf), imp(numeri, c, r) {}

    void avvia() {
        if (!avviato) imp.impostaRighe(numeri.righeDiTesto());
        avviato = true;
    }
    Lavoro& esegui(const std::vector<std::string>& parti) {
        for (const std::string& p : parti) {
            if (p.rfind("@", 0) == 0) {
                if (avviato) imp.chiudiRiga();
                std::u32string separatore;
                if (!numeri.paginaStampa(p.substr(1), separatore)) break;
                if (!separatore.empty()) imp.interrompi(separatore);
                continue;
            }
            avvia();
            if (p == "\f") {
                imp.saltoPagina();
            } else {
                imp.aggiungi(celle(p));
                imp.fineParagrafo();
            }
            if (numeri.fermato()) break;
        }
        if (numeri.fermato()) return *this;
        avvia();
        imp.fine();
        numeri.fine();
        return *this;
    }
};

std::vector<std::string> righe(int n, const char* prefisso = "RIGA ") {
    std::vector<std::string> r;
    for (int i = 1; i <= n; ++i) r.push_back(prefisso + std::to_string(i));
    return r;
}

using PaginaAttesa = std::vector<std::string>;

TEST(NumeriPagina, TheNumberLineAtTheTopOrBottomRightWithItsLastCellInTheLastCell) {
    // 9 paragraphs on pages of 7 lines of text.
    const std::vector<std::string> testoRighe = {"RIGA A", "RIGA B", "RIGA C", "RIGA D", "RIGA E",
                                                 "RIGA F", "RIGA G", "RIGA H", "RIGA I"};
    struct Caso {
        PosizioneNumero dove;
        long long prima;
        std::vector<PaginaAttesa> pagine;
    } casi[] = {
        {PosizioneNumero::Alto, 1,
         {{"                  #A", "RIGA A", "RIGA B", "RIGA C", "RIGA D", "RIGA E", "RIGA F",
           "RIGA G"},
          {"                  #B", "RIGA H", "RIGA I"}}},
        // The last page filled with blank lines down to its number.
        {PosizioneNumero::Basso, 1,
         {{"RIGA A", "RIGA B", "RIGA C", "RIGA D", "RIGA E", "RIGA F", "RIGA G",
           "                  #A"},
          {"RIGA H", "RIGA I", "", "", "", "", "", "                  #B"}}},
        // A second volume from page 99: the number grows to the left.
        {PosizioneNumero::Alto, 99,
         {{std::string(17, ' ') + "#II", "RIGA A", "RIGA B", "RIGA C", "RIGA D", "RIGA E", "RIGA F",
           "RIGA G"},
          {std::string(16, ' ') + "#AJJ", "RIGA H", "RIGA I"}}},
        // With no number and no print page the layout is the one without a number line.
        {PosizioneNumero::Nessuna, 1,
         {{"RIGA A", "RIGA B", "RIGA C", "RIGA D", "RIGA E", "RIGA F", "RIGA G", "RIGA H"},
          {"RIGA I"}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(static_cast<int>(c.dove));
        Lavoro l({c.dove, true, c.prima, false});
        l.esegui(testoRighe);
        EXPECT_FALSE(l.numeri.fermato()) << l.numeri.errore();
        EXPECT_EQ(l.uscita.chiuse(), c.pagine);
        EXPECT_EQ(l.numeri.pagine(), static_cast<long long>(c.pagine.size()));
    }
}

TEST(NumeriPagina, PrintPagesStandAtTheLeftAndASeparatorLineTellsWhereOneBeginsMidPage) {
    for (PosizioneNumero dove : {PosizioneNumero::Alto, PosizioneNumero::Basso}) {
        SCOPED_TRACE(static_cast<int>(dove));
        Lavoro l({dove, true, 1, false});
        // Print page 7 begins before the text; 8 after two lines; 9 where a braille page is
        // full (no separator: the next page's number line tells it); 10 mid-page again.
        l.esegui({"@7", "UNO", "DUE", "@8", "TRE", "QUATTRO", "CINQUE", "SEI", "@9", "SETTE",
                  "OTTO", "@10", "NOVE"});
        ASSERT_FALSE(l.numeri.fermato()) << l.numeri.errore();
        const PaginaAttesa p1 = {"UNO", "DUE", std::string(17, '-') + " #H", "TRE", "QUATTRO",
                                 "CINQUE", "SEI"};
        const PaginaAttesa p2 = {"SETTE", "OTTO", std::string(16, '-') + " #AJ", "NOVE"};
        std::vector<PaginaAttesa> attese;
        if (dove == PosizioneNumero::Alto) {
            attese = {{"#G                #A"}, {"#I                #B"}};
            attese[0].insert(attese[0].end(), p1.begin(), p1.end());
            attese[1].insert(attese[1].end(), p2.begin(), p2.end());
        } else {
            attese = {p1, p2};
            attese[0].push_back("#G                #A");
            attese[1].insert(attese[1].end(), {"", "", "", "#I                #B"});
        }
        EXPECT_EQ(l.uscita.chiuse(), attese);
    }
    // Without the braille number the print page alone, at the left of the first line; and with
    // print pages off, none of it.
    Lavoro soloStampa({PosizioneNumero::Nessuna, true, 1, false});
    soloStampa.esegui({"@iv", "UNO", "@v", "DUE"});
    EXPECT_EQ(soloStampa.uscita.chiuse(),
              (std::vector<PaginaAttesa>{{"IV", "UNO", std::string(18, '-') + " V", "DUE"}}));
    Lavoro senzaStampa({PosizioneNumero::Alto, false, 1, false});
    senzaStampa.esegui({"@7", "UNO", "@8", "DUE"});
    EXPECT_EQ(senzaStampa.uscita.chiuse(),
              (std::vector<PaginaAttesa>{{"                  #A", "UNO", "DUE"}}));
    // A print page marked only once the text has begun: no number line is made for it.
    Lavoro tardi({PosizioneNumero::Nessuna, true, 1, false});
    tardi.esegui({"UNO", "@2", "DUE"});
    EXPECT_EQ(tardi.uscita.chiuse(),
              (std::vector<PaginaAttesa>{{"UNO", std::string(17, '-') + " #B", "DUE"}}));
}

TEST(NumeriPagina, ANumberThatDoesNotFitWithItsBlanksIsRefusedNotOverlapped) {
    struct Caso {
        NumerazionePagine regole;
        std::vector<std::string> testo;
        const char* errore;
    } casi[] = {
        // "#" and 17 digits: 18 cells, and 3 blanks make 21.
        {{PosizioneNumero::Alto, true, 10000000000000000, false}, {"UNO"},
         "il numero di pagina 10000000000000000 non entra nella riga di 20 celle: con le 3 celle "
         "vuote che lo precedono ne servono 21"},
        {{PosizioneNumero::Basso, true, 10000000000000000, false}, {"UNO"},
         "il numero di pagina 10000000000000000 non entra nella riga di 20 celle: con le 3 celle "
         "vuote che lo precedono ne servono 21"},
        // 16 cells fit alone, but not beside the print page's 2 and their 3 blanks.
        {{PosizioneNumero::Alto, true, 100000000000000, false}, {"@7", "UNO"},
         "il numero di pagina 100000000000000 non entra nella riga di 20 celle: con le 3 celle "
         "vuote che lo precedono e il numero della pagina di stampa 7 ne servono 21"},
        {{PosizioneNumero::Alto, true, 1, false}, {"UNO", "@1234567890123456789"},
         "il numero della pagina di stampa 1234567890123456789 non entra nella riga che separa "
         "le pagine di stampa: servono 22 celle, e la riga ne ha 20"},
    };
    for (const Caso& c : casi) {
        Lavoro l(c.regole);
        l.esegui(c.testo);
        EXPECT_TRUE(l.numeri.fermato());
        EXPECT_EQ(l.numeri.errore(), c.errore);
        for (const auto& pagina : l.uscita.pagine)
            for (const auto& riga : pagina) EXPECT_LE(riga.size(), kCelle) << riga;
    }
    // The longest that fits: 17 cells and 3 blanks.
    Lavoro giusto({PosizioneNumero::Alto, true, 1000000000000000, false});
    giusto.esegui({"UNO"});
    EXPECT_EQ(giusto.uscita.chiuse(),
              (std::vector<PaginaAttesa>{{"   #A" + std::string(15, 'J'), "UNO"}}));
    // A page of one line has no room for text beside its number.
    Lavoro una({PosizioneNumero::Alto, true, 1, false}, kCelle, 1);
    una.esegui({"UNO"});
    EXPECT_TRUE(una.numeri.fermato());
}

TEST(NumeriPagina, InterpointNumbersTheRightHandPagesAndMakesEveryCopyEven) {
    for (PosizioneNumero dove : {PosizioneNumero::Alto, PosizioneNumero::Basso}) {
        for (int pagine = 1; pagine <= 5; ++pagine) {
            SCOPED_TRACE(std::to_string(pagine) + " pages, " + std::to_string(int(dove)));
            Lavoro l({dove, true, 1, true});
            l.esegui(righe(7 * pagine));
            const auto fatte = l.uscita.chiuse();
            ASSERT_EQ(fatte.size(), static_cast<std::size_t>(pagine + pagine % 2));
            EXPECT_EQ(l.numeri.pagine(), static_cast<long long>(fatte.size()));
            for (std::size_t i = 0; i < fatte.size(); ++i) {
                const bool testoQui = i < static_cast<std::size_t>(pagine);
                if (!testoQui) {
                    EXPECT_TRUE(fatte[i].empty()) << "the blank page added";
                    continue;
                }
                // The right-hand pages 1, 3, 5 carry their number; the left-hand ones a blank
                // line at the top, so that the text stands where it stands on the front.
                const std::string numero = i % 2 == 0 ? std::string(18, ' ') + "#" +
                                                            char('A' + i) : "";
                if (dove == PosizioneNumero::Alto) {
                    ASSERT_EQ(fatte[i].size(), 8u);
                    EXPECT_EQ(fatte[i].front(), numero);
                    EXPECT_EQ(fatte[i][1], "RIGA " + std::to_string(7 * i + 1));
                } else {
                    ASSERT_EQ(fatte[i].size(), i % 2 == 0 ? 8u : 7u);
                    EXPECT_EQ(fatte[i].back(), i % 2 == 0 ? numero : "RIGA " + std::to_string(7 * i + 7));
                }
            }
        }
    }
    // Two copies are two jobs alike: the second starts on a right-hand page, numbered 1 again.
    std::vector<std::vector<std::string>> dueCopie;
    for (int copia = 0; copia < 2; ++copia) {
        Lavoro l({PosizioneNumero::Alto, true, 1, true});
        l.esegui(righe(10));
        const auto fatte = l.uscita.chiuse();
        dueCopie.insert(dueCopie.end(), fatte.begin(), fatte.end());
    }
    ASSERT_EQ(dueCopie.size(), 4u);
    EXPECT_EQ(dueCopie[2].front(), std::string(18, ' ') + "#A");
    EXPECT_EQ(dueCopie[0], dueCopie[2]);
}

TEST(NumeriPagina, APageNeverHoldsANumberLineAlone) {
    // No text at all: no page. Without a number line, as before, one blank page.
    Lavoro vuoto({PosizioneNumero::Alto, true, 1, true});
    vuoto.esegui({});
    EXPECT_TRUE(vuoto.uscita.chiuse().empty());
    EXPECT_EQ(vuoto.numeri.pagine(), 0);
    Lavoro senza({PosizioneNumero::Nessuna, true, 1, false});
    senza.esegui({});
    EXPECT_EQ(senza.uscita.chiuse(), (std::vector<PaginaAttesa>{{}}));
    // A page that the text's form feeds leave empty stays blank, and counts.
    Lavoro salti({PosizioneNumero::Alto, true, 1, false});
    salti.esegui({"UNO", "\f", "\f", "DUE"});
    EXPECT_EQ(salti.uscita.chiuse(),
              (std::vector<PaginaAttesa>{{"                  #A", "UNO"},
                                         {},
                                         {"                  #C", "DUE"}}));
    // The same form feeds at the end of a text give their blank pages.
    Lavoro finale({PosizioneNumero::Basso, true, 1, false});
    finale.esegui({"UNO", "\f", "\f"});
    ASSERT_EQ(finale.uscita.chiuse().size(), 2u);
    EXPECT_EQ(finale.uscita.chiuse()[1], PaginaAttesa{});
}

}  // namespace
