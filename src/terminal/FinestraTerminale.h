// The window as a terminal or a script meets it: the boxes' texts come from the command line's
// options, message boxes are written to the standard streams (summaries to standard output, all
// else to standard error), the confirmation is asked on the terminal, and there is no chooser.
// FormStampa runs the very commands of the buttons over it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DescrizioneFinestra.h"
#include "Finestra.h"
#include "FormStampa.h"
#include "RigaDiComando.h"

namespace velmarin {

// The standard streams of the process, and Ctrl+C. Texts are UTF-8, lines ended by "\n".
class Terminale {
public:
    virtual ~Terminale() = default;
    virtual void scriviUscita(const std::string& testo) = 0;
    virtual void scriviErrore(const std::string& testo) = 0;
    // Whether standard error is a terminal that someone reads as it goes (progress lines).
    virtual bool erroreInterattivo() const = 0;
    // Waits for the answer to the confirmation, whose question has been written: Enter is OK;
    // Esc, n, the end of the input and Ctrl+C cancel.
    virtual bool conferma() = 0;
    // A line of standard input, without its line end, read as typed (the terminal echoes it);
    // nullopt at the end of the input or after Ctrl+C.
    virtual std::optional<std::string> leggiRiga() { return std::nullopt; }
    // True once Ctrl+C (or a request to end the process) has come.
    virtual bool interrotto() const = 0;
    // Why a write to standard output failed (a full disk, a closed pipe); empty while none has.
    virtual std::string erroreUscita() const { return {}; }
};

class FinestraTerminale : public Finestra {
public:
    // `si`: the confirmation is answered OK without asking.
    FinestraTerminale(Terminale& terminale, bool si);
    ~FinestraTerminale() override;

    const std::vector<std::string>& stampanti() const { return stampanti_; }

    // Finestra
    std::string testo(Controllo c) const override;
    void impostaTesto(Controllo c, const std::string& t) override;
    void aggiungiStampante(const std::string& nome) override;
    void impostaCaption(const std::string&) override {}
    std::intptr_t handle() const override { return 0; }
    SelettoreFile& selettoreFile() override;
    Avanzamento& avanzamento() override;
    void scarica() override {}
    bool mostra(const std::string& testo, const std::string& titolo, Pulsanti pulsanti,
                Icona icona) override;
    void aggiungiTabellaBraille(const std::string&) override {}
    std::string tabellaBraille() const override { return tabellaBraille_; }
    void impostaTabellaBraille(const std::string& nome) override { tabellaBraille_ = nome; }
    // The question on standard error, the answer a line of standard input.
    std::optional<std::string> chiediCella(const std::string& domanda,
                                           const std::string& avviso) override;

private:
    class Progresso;
    class NessunSelettore;

    Terminale& terminale_;
    bool si_;
    std::map<Controllo, std::string> testi_;
    std::vector<std::string> stampanti_;
    std::string tabellaBraille_ = kNessunaTraduzione;
    std::unique_ptr<Progresso> progresso_;
    std::unique_ptr<NessunSelettore> selettore_;
};

// Runs what the command line asked for, other than the window, and gives the exit status.
// Nothing here writes the settings file, and the single-instance rule, which keeps two windows
// from saving over each other, does not hold: a command may run beside the window. `braille`:
// the translation, where the platform has one.
int EseguiRigaDiComando(const RichiestaRiga& richiesta, Spooler& spooler,
                        const AmbienteApplicazione& ambiente, Terminale& terminale,
                        Braille* braille = nullptr);

// Where traduci writes FILE when -o names nothing: beside it, its extension replaced by ".brf"
// (".braille.txt" for Unicode braille).
std::string FileTradotto(const std::string& percorso, bool unicode);

}  // namespace velmarin
