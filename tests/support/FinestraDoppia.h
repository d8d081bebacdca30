// A window double: control texts in memory, every box and chooser request recorded, and one log
// of the calls in the order they came.
#pragma once

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CommonDialog.h"
#include "Doppi.h"
#include "Finestra.h"
#include "Istanza.h"

namespace velmarin::test {

// Lets tests drive code that expects a window, a file chooser, a progress box and an instance
// check, with no real interface. A test queues the answers beforehand, the code under test calls
// through the base classes, and the test then reads what was recorded. The window double owns its
// chooser, progress and message doubles and lends them by reference, so they live only as long as
// it does. Window, progress and instance doubles can append to one shared vector, which they do
// not own and which must outlive their calls; chooser requests stay out of it.
class SelettoreDoppio : public SelettoreFile {
public:
    std::vector<RecordApertura> richieste;
    std::deque<std::string> scelte;  // "" answers Cancel
    bool cambiaCartella = false;     // the chosen file's folder made current, as Windows' does
    int GetOpenFileName(RecordApertura& r) override {
        // Copied before the answer is written into `r`, so the record shows what the caller asked
        // for.
        richieste.push_back(r);
        // An exhausted queue also answers Cancel, but only a queued "" is consumed: with {"",
        // "a.txt"} the first call returns 0 and the second picks a.txt.
        if (scelte.empty() || scelte.front().empty()) {
            if (!scelte.empty()) scelte.pop_front();
            return 0;
        }
        std::string p = scelte.front();
        scelte.pop_front();
        // Padded with NULs to 260 characters, so a reader must stop at the first NUL: a
        // 10-character path gets 250 of them, while one of 260 or more gets none.
        r.lpstrFile = p + std::string(p.size() < 260 ? 260 - p.size() : 0, '\0');
        // Changes the directory of the whole process and does not restore it; throws if the parent
        // folder does not exist.
        if (cambiaCartella) std::filesystem::current_path(std::filesystem::path(p).parent_path());
        return 1;
    }
};

// Records the progress box: each opening, text and closing, in order; answers "Annulla" from the
// n-th question on (0: never), and can act at each question, as a user would while it is open.
class AvanzamentoRegistrato : public Avanzamento {
public:
    struct Passo {
        std::string tipo;  // "apri", "aggiorna", "chiudi"
        std::string testo;
        int percento = 0;
    };
    std::vector<Passo> passi;
    int annullaAllaDomanda = 0;
    int domande = 0;
    bool aperto = false;
    std::function<void()> aOgniDomanda;
    std::vector<std::string>* registro = nullptr;

    void apri(const std::string& titolo, const std::string& testo, int percento) override {
        if (registro) registro->push_back("avanzamento:apri");
        passi.push_back({"apri", titolo + "|" + testo, percento});
        aperto = true;
    }
    void aggiorna(const std::string& testo, int percento) override {
        passi.push_back({"aggiorna", testo, percento});
    }
    bool annullato() override {
        ++domande;
        if (aOgniDomanda) aOgniDomanda();
        // The current question is already counted: with 3, two questions answer false, the third
        // and later ones true. The callback runs first, so it can still change this answer.
        return annullaAllaDomanda != 0 && domande >= annullaAllaDomanda;
    }
    void chiudi() override {
        if (registro) registro->push_back("avanzamento:chiudi");
        passi.push_back({"chiudi", "", 0});
        aperto = false;
    }
    int aperture() const {
        int n = 0;
        for (const auto& p : passi) n += p.tipo == "apri";
        return n;
    }
};

class FinestraDoppia : public Finestra {
public:
    // Seeded because `testo` uses at(), which throws for a control with no entry; `impostaTesto`
    // adds missing ones.
    std::map<Controllo, std::string> testi{{Controllo::ComboStampanti, ""},
                                           {Controllo::TxtCaratteri, "29"},
                                           {Controllo::TxtRighe, "27"},
                                           {Controllo::txtCopie, "1"}};
    std::vector<std::string> stampanti;
    std::string caption;
    bool scaricata = false;
    MessaggiRegistrati box;
    SelettoreDoppio selettore;
    AvanzamentoRegistrato avanzamentoDoppio;
    std::vector<std::string>* registro = nullptr;  // shared log, when a test wants the order

    std::string testo(Controllo c) const override { return testi.at(c); }
    void impostaTesto(Controllo c, const std::string& t) override {
        log("testo:" + std::to_string(static_cast<int>(c)) + "=" + t);
        testi[c] = t;
    }
    void aggiungiStampante(const std::string& nome) override {
        log("stampante:" + nome);
        stampanti.push_back(nome);
    }
    void impostaCaption(const std::string& c) override {
        log("caption");
        caption = c;
    }
    std::intptr_t handle() const override { return 4242; }
    SelettoreFile& selettoreFile() override { return selettore; }
    Avanzamento& avanzamento() override {
        avanzamentoDoppio.registro = registro;
        return avanzamentoDoppio;
    }
    void scarica() override {
        log("scarica");
        scaricata = true;
    }
    bool mostra(const std::string& testo, const std::string& titolo, Pulsanti p,
                Icona i) override {
        log("box:" + titolo);
        return box.mostra(testo, titolo, p, i);
    }
    // The list of braille tables: its items after "Nessuna traduzione", and the one shown.
    std::vector<std::string> tabelleBraille;
    std::string sceltaBraille = "Nessuna traduzione";
    bool senzaElenco = false;  // as the command line's window: it has no list, and takes any name
    void aggiungiTabellaBraille(const std::string& nome) override { tabelleBraille.push_back(nome); }
    std::string tabellaBraille() const override { return sceltaBraille; }
    void impostaTabellaBraille(const std::string& nome) override {
        log("braille:" + nome);
        sceltaBraille = senzaElenco || std::find(tabelleBraille.begin(), tabelleBraille.end(),
                                                 nome) != tabelleBraille.end()
                            ? nome
                            : "Nessuna traduzione";
    }
    void impostaTabelleBraille(const std::vector<std::string>& nomi,
                               const std::string& mostrata) override {
        log("elenco braille:" + std::to_string(nomi.size()));
        tabelleBraille = nomi;
        impostaTabellaBraille(mostrata);
    }

private:
    void log(const std::string& s) {
        if (registro) registro->push_back(s);
    }
};

class IstanzaDoppia : public Istanza {
public:
    EsitoIstanza esito = EsitoIstanza::Unica;
    std::string motivoErrore;
    std::vector<std::string>* registro = nullptr;
    EsitoIstanza acquisisci() override {
        if (registro) registro->push_back("istanza");
        return esito;
    }
    std::string motivo() const override { return motivoErrore; }
};

}  // namespace velmarin::test
