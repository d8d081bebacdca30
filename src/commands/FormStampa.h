// The main window's commands and start-up, written once against the window seam so that every
// window (Qt, Win32, the tests' double) binds the same handlers.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Braille.h"
#include "Finestra.h"
#include "Impostazioni.h"
#include "Istanza.h"
#include "LavoroStampa.h"
#include "PaginaCodici.h"
#include "Spooler.h"

namespace velmarin {

// How a command ended, for a window that must tell it on (the command line's exit status); the
// user has been told everything already.
enum class EsitoComando {
    Riuscito,      // the table printed, or every copy of the file sent
    InCoda,        // every job handed over, and some still waits in its queue (or is held)
    Rifiutato,     // a value refused, or the user said no (the confirmation, Annulla)
    ErroreStampa,  // the printer could not be opened, or did not take a job
    ErroreFile,    // a file could not be read (the file to send) or written (the table's copy)
    Imprevisto,    // an unexpected error stopped the command
};

struct AmbienteApplicazione {
    std::string cartellaApplicazione;  // the folder of the executable, as the platform reports it
    std::string cartellaUtente;        // the user's own configuration folder for Velmarin
    std::string cartellaDocumenti = {};  // the user's documents folder (empty: unknown)
    std::string cartellaCache = {};      // the user's cache folder for Velmarin (empty: unknown)
};

class FormStampa {
public:
    FormStampa(Finestra& finestra, Spooler& spooler, Istanza& istanza, AmbienteApplicazione ambiente);
    ~FormStampa();

    // The Load event. False when the program must end without showing the window. Like the
    // commands, it lets no exception out: whatever goes wrong is told in a box.
    bool Form_Load();
    void CmdChiudi_Click();
    EsitoComando CmdStampa_Click();
    EsitoComando cmdCaricaFile_Click();
    // "Carica File" for a file chosen outside the window (given at start by a file manager, or
    // on the command line): everything as after the chooser, which lets only a file that can be
    // opened be chosen. A relative path is taken from the current directory.
    EsitoComando CaricaFileScelto(const std::string& percorso);
    // The files given at start, each in turn as CaricaFileScelto sends it; the first failure
    // tells how it ended, and with none, a file still waiting in the queue. Relative paths are
    // all made whole first, against the folder current when the sending begins.
    // `primaDi(i, n, percorso)`, when given, is told of each file first, and stops the sending
    // by answering false.
    using AvvisoFile = std::function<bool(std::size_t, std::size_t, const std::string&)>;
    EsitoComando CaricaFileDati(const std::vector<std::string>& file,
                                const AvvisoFile& primaDi = nullptr);
    // F1: the help box, with the folders of this run.
    void MostraGuida();
    // A text file translated into braille as "Carica File" would send it (the table of the list,
    // else the first Italian one), written to `uscita` instead of a printer: in the embosser's
    // code, or with `unicode` as Unicode braille text. Asks nothing.
    EsitoComando TraduciInFile(const std::string& percorso, const std::string& uscita,
                               bool unicode);

    // The guided recognition of the embosser's code from its calibration table: each cell asked
    // in the window's box (chiediCella), or with `risposte` ("36=1246,64=4,96=0") the cells
    // given, nothing asked; the result told, and a code found kept in the settings
    // (CodiceBraille=) once the user says OK. Riuscito when a code was found.
    EsitoComando RiconosciCodice(const std::string* risposte = nullptr);
    // The button of the window.
    EsitoComando CmdRiconosci_Click() { return RiconosciCodice(); }

    // Run-time state of the window.
    std::string DefaultPath;
    std::string AppDir;
    std::int16_t CopiaCorrente = 0;

    // How long a send runs before its progress box shows, and how often the box's text may
    // change (a screen reader reads it out).
    std::chrono::milliseconds ritardoAvanzamento{1000};
    std::chrono::milliseconds intervalloAvanzamento{250};
    // Where start-up takes the printer list and the default from when set (an answer asked
    // ahead, AvvioAnticipato); otherwise the spooler is asked at that step.
    std::function<ElencoStampanti()> elencoAvvio;
    // The braille translation, where the platform has it (set before Form_Load).
    Braille* braille = nullptr;
    // For a window without the list (the command line): the table kept in the settings is looked
    // for only by a command that translates, so that the others touch no table. Set before
    // Form_Load.
    bool sceltaBrailleAlBisogno = false;
    // The list of braille tables filled, once they are known: start-up shows only the table the
    // settings keep, and "Ricerca delle tabelle…" for the rest. Waits for the tables; on the
    // window's thread, after its first paint.
    void RiempiElencoBraille();
    // The table a command translates with, in place of the one shown or kept (nullopt:
    // "Nessuna traduzione"), for the command line's --braille.
    void ScegliTabellaBraille(const std::optional<TabellaBraille>& tabella);
    // The embosser's code for the translation (a liblouis display table): from the settings, or
    // as the command line names it; empty for the default of the table's dots.
    std::string CodiceBraille;
    // False for a run that never writes the settings (the command line): nothing is said of what
    // "Chiudi" would do with them.
    bool scriveImpostazioni = true;
    // The embosser's code page named on the command line, set before start-up: it stands before
    // the settings file's. The caller has found it a known page (PaginaCodici::DaNome).
    std::string CodePageRichiesta;

    LavoroStampa& Modulo1() { return lavoro_; }
    // The code page of the embosser's codes: the command line's, the settings file's, or the
    // default.
    const PaginaCodici& paginaCodici() const { return pagina_; }
    // Where "Chiudi" writes the settings.
    const std::string& percorsoImpostazioni() const { return percorsoScrittura_; }

private:
    class MessaggiComando;
    class AvanzamentoCopie;

    bool avvio();
    void leggiImpostazioni();
    std::string primaCartella() const;
    void chiudi();
    // The settings as "Chiudi" writes them from the window and its run-time state.
    ValoriImpostazioni valoriFinestra();
    EsitoComando stampaTabella();
    EsitoComando caricaFile(const std::string* scelto);
    EsitoComando traduciInFile(const std::string& percorso, const std::string& uscita, bool unicode);
    // The table shown in the list; nullopt for "Nessuna traduzione".
    std::optional<TabellaBraille> tabellaScelta();
    // The table kept in the settings, named and shown; told when it is gone.
    void ritrovaScelta();
    void avvisaTabellaPerduta();
    // The two layout boxes read and judged for a translation; nullopt once the refusal is told.
    // The two layout boxes, as numbers in the regional settings' form (told and false when
    // either is not one), read with "." as the decimal point.
    bool leggiCaratteriERighe(double& caratteri, double& righe);
    std::optional<PaginaBraille> leggiPaginaBraille(const char* con = "Con la traduzione in braille");
    // The pages' numbers of the settings file put in the window's controls; what is not known
    // is told, and its default kept.
    void leggiNumerazione(const ValoriImpostazioni& valori, const std::string& percorso);
    // The numbers' controls, with the settings file's values where the user changed nothing.
    void scriviNumerazione(ValoriImpostazioni& valori) const;
    // A translation ready, or nullptr once the reason is told.
    // A document laid out in characters of the embosser's code page, on the boxes' page.
    std::unique_ptr<TraduzioneBraille> preparaCaratteri();
    // Documents are read here: a translation with their readers built in.
    bool leggeDocumenti() const { return braille && braille->leggeDocumenti(); }
    bool leggeFormato(Formato formato) const { return braille && braille->leggeFormato(formato); }
    std::unique_ptr<TraduzioneBraille> preparaTraduzione(const TabellaBraille& tabella,
                                                         bool unicode);
    EsitoComando riconosciCodice(const std::string* risposte);
    // Writes `codice` as CodiceBraille= into the settings file, the rest as the file has it.
    bool conservaCodice(const std::string& codice);
    template <class Comando>
    EsitoComando protetto(Comando comando);
    void erroreImprevisto(const char* motivo);

    bool avvisa(const std::string& testo);
    // For a refused value of a layout box: where it came from, when the settings file gave it.
    std::string dalleImpostazioni(Controllo casella) const;
    bool confermaStampanteAccesa();

    Finestra& finestra_;
    Istanza& istanza_;
    AmbienteApplicazione ambiente_;
    // Every box of a command goes through here: an open progress box is closed first.
    std::unique_ptr<MessaggiComando> messaggi_;
    LavoroStampa lavoro_;
    std::string percorsoScrittura_;
    std::vector<TabellaBraille> tabelleBraille_;
    // The table kept in the settings, as they name it: written back as it was where nothing
    // looked for it (a platform without the translation, a command that does not translate).
    TabellaBraille sceltaConservata_;
    bool sceltaDaRitrovare_ = false;
    bool elencoBrailleCompleto_ = false;
    PaginaCodici pagina_ = PaginaCodici::Predefinita();
    std::string codePageImpostazioni_;  // as the settings file names it, written back as read
    // A settings file that could not be read, kept beside the new one when "Chiudi" replaces it.
    std::string daConservare_, conservatoCome_;
    // The file the settings were read from, and the layout values it gave.
    struct ImpostazioniLette {
        std::string file, caratteri, righe;
    } impostazioniLette_;
    // The numbers' controls as start-up left them, and which of their keys the file held: a key
    // is written when it was there or its value was changed.
    NumerazioneFinestra numerazioneAvvio_;
    bool numerazioneNelFile_[4] = {};
};

}  // namespace velmarin
