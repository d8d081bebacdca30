/*
 * Carries out the window's commands: start-up, closing, printing the character table and printing
 * a chosen file. Form_Load has to run first, because it sets AppDir, DefaultPath and the settings
 * path that closing writes to. The two print commands read the boxes through finestra_, check
 * them, and only then hand work to lavoro_, which owns the dialogue with the spooler. DefaultPath
 * links the commands: loading a file moves it, and closing saves it for the next start.
 */
#include "FormStampa.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "CommonDialog.h"
#include "Impostazioni.h"
#include "Invio.h"
#include "Modulo1.h"
#include "Numeri.h"
#include "Tabella.h"
#include "Versione.h"

namespace velmarin {

namespace {

const char* const kAvviso = "Avviso";
const char* const kConferma =
    "Assicurarsi che la stampante sia accesa.\r\nPremere Invio per iniziare, Esc per annullare.";

// The copies box: its value taken to its floor.
double leggiCopie(const std::string& testo) { return std::floor(Val(testo)); }

}  // namespace

// Asks for the size and looks only at the error: an empty file exists, while one whose size can't
// be read counts as missing.
bool EsisteFile(const std::string& percorso) {
    std::error_code ec;
    (void)std::filesystem::file_size(percorsoFile(percorso), ec);
    return !ec;
}

FormStampa::FormStampa(Finestra& finestra, Spooler& spooler, Istanza& istanza,
                       AmbienteApplicazione ambiente)
    : finestra_(finestra),
      istanza_(istanza),
      ambiente_(std::move(ambiente)),
      lavoro_(spooler, finestra),
      spooler_(spooler) {}

bool FormStampa::avvisa(const std::string& testo) {
    return finestra_.mostra(testo, kAvviso, Pulsanti::Ok, Icona::Avviso);
}

// False stops both print commands before a job is opened.
bool FormStampa::confermaStampanteAccesa() {
    return finestra_.mostra(kConferma, kAvviso, Pulsanti::OkAnnulla, Icona::Nessuna);
}

// Returns false only when the instance can't be acquired, and the caller then ends the program.
// Unreadable settings are told to the user, but start-up goes on.
bool FormStampa::Form_Load() {
    if (!istanza_.acquisisci()) {
        avvisa(std::string("Il programma ") + versione::kNomeProdotto + " è gia in esecuzione.");
        return false;
    }

    finestra_.impostaCaption(std::string(versione::kNomeProdotto) + " " + versione::kNoteLegali +
                             " Versione " + std::to_string(versione::kMajor) + "." +
                             std::to_string(versione::kMinor) + "." +
                             std::to_string(versione::kRevision));

    // Appended whatever the folder ends with: a root folder gives a doubled separator.
    AppDir = ambiente_.cartellaApplicazione + kSeparatore;

    // One question to the spooler for the list and the default.
    for (const auto& nome : lavoro_.avvio()) finestra_.aggiungiStampante(nome);
    finestra_.impostaTesto(Controllo::ComboStampanti, lavoro_.StampantePredefinita());

    percorsoImpostazioni_ = PercorsoImpostazioni(AppDir, ambiente_.cartellaUtente);
    if (EsisteFile(percorsoImpostazioni_)) {
        // The present values go in and are copied back only on success, so a failed read leaves
        // the boxes and DefaultPath untouched even if valori was partly filled.
        ValoriImpostazioni valori{DefaultPath, finestra_.testo(Controllo::TxtRighe),
                                  finestra_.testo(Controllo::TxtCaratteri)};
        const auto esito = LeggiImpostazioni(percorsoImpostazioni_, valori, kSeparatore);
        if (esito.ok) {
            DefaultPath = valori.DefaultPath;
            finestra_.impostaTesto(Controllo::TxtRighe, valori.Righe);
            finestra_.impostaTesto(Controllo::TxtCaratteri, valori.Caratteri);
        } else {
            avvisa(esito.errore);
        }
    }

    // Covers a first start without settings, a failed read and an empty saved value.
    if (DefaultPath.empty()) DefaultPath = AppDir;
    return true;
}

void FormStampa::CmdChiudi_Click() {
    // Off Windows there is no drive to make current: the folder alone is enough.
    finestra_.impostaCartellaCorrente(ambiente_.cartellaApplicazione);

    const ValoriImpostazioni valori{DefaultPath, finestra_.testo(Controllo::TxtRighe),
                                    finestra_.testo(Controllo::TxtCaratteri)};
    // A failed save is told but doesn't keep the window open.
    const auto esito = SalvaImpostazioni(percorsoImpostazioni_, valori);
    if (!esito.ok) avvisa(esito.errore);
    finestra_.scarica();
}

void FormStampa::CmdStampa_Click() {
    if (!confermaStampanteAccesa()) return;

    const std::string testoCaratteri = finestra_.testo(Controllo::TxtCaratteri);
    const std::string testoRighe = finestra_.testo(Controllo::TxtRighe);
    const FormatoNumeri formato = formatoRegionale();
    // Both boxes are tested before either is converted; when both are wrong, only the message
    // about characters appears.
    if (!IsNumeric(testoCaratteri, formato)) {
        avvisa("Nella casella caratteri, devi immettere solo numeri.");
        return;
    }
    if (!IsNumeric(testoRighe, formato)) {
        avvisa("Nella casella righe, devi immettere solo numeri.");
        return;
    }
    const double caratteri = Val(testoCaratteri);
    const double righe = Val(testoRighe);
    // 7.9 is refused and 8 passes; zero and negative widths stop here too.
    if (caratteri < 8) {
        avvisa("Non si possono inserire meno di 8 caratteri\r\n"
               "perché un gruppo è composto da 8 caratteri e verrebbe spezzato.");
        return;
    }
    if (righe == 0) {
        avvisa("Il numero delle righe non può essere 0");
        return;
    }

    const std::string testoBox = finestra_.testo(Controllo::ComboStampanti);
    std::string nomeScelto;
    // Fills nomeScelto on success. From here a job is open, so each later exit has to close or
    // withdraw it.
    if (!lavoro_.ApriLavoroStampa(testoBox, nomeScelto)) return;

    const Impaginazione tabella = ImpaginaTabella(caratteri, righe);

    // The copy is named after the box text, in the current directory.
    const std::string nomeCopia = testoBox + ".txt";
    // Without its copy the summary would claim a file that is not there: withdraw the job.
    auto copiaFallita = [&](const char* verbo) {
        // Withdrawn before the message, so that the job doesn't stay open while the box waits for
        // an answer.
        lavoro_.AnnullaLavoroStampa();
        avvisa(std::string("Impossibile ") + verbo + " il file " + nomeCopia + " nella cartella " +
               finestra_.cartellaCorrente() + ".\r\nLa tabella non è stata stampata.");
    };
    // Opened after the job, so a printer that can't be opened leaves an earlier copy intact.
    // Binary mode keeps the line ends exactly as formaCopia gives them.
    std::ofstream copia(percorsoFile(nomeCopia), std::ios::binary | std::ios::trunc);
    if (!copia) return copiaFallita("creare");
    for (const auto& riga : tabella.righe) {
        lavoro_.ScriviStampante(riga.formaStampante());
        copia << riga.formaCopia();
    }
    copia.close();
    // Stream errors persist, so this one test covers the writes in the loop and the final flush
    // made by close. It comes before the job is closed, while it can still be withdrawn.
    if (!copia) return copiaFallita("scrivere");
    // On failure the summary is skipped, but the finished copy stays on disk.
    if (!lavoro_.ChiudiLavoroStampa()) return;

    // With a box that names no installed printer the job went to the current printer: name that
    // one, so that the summary says where the table really went.
    const std::string stampante = nomeScelto.empty() ? lavoro_.stampanteLavoro() : nomeScelto;
    const std::string riepilogo =
        "Stampa conclusa.\r\nE' stata inviata alla stampante " + stampante +
        " la tabella di caratteri da 32 a 255 in " + std::to_string(tabella.pagine) + " pagine " +
        "con " + std::to_string(tabella.gruppiPerRiga) + " " + tabella.parolaGruppo + ".\r\n" +
        "E' stata scritta la stessa tabella nel file " + nomeCopia + ".";
    finestra_.mostra(riepilogo, "Riepilogo:", Pulsanti::Ok, Icona::Nessuna);
}

void FormStampa::cmdCaricaFile_Click() {
    const double copie = leggiCopie(finestra_.testo(Controllo::txtCopie));
    // Since the value is floored, 0.9 becomes 0 and is refused, while 2.7 means 2 copies. The
    // negated test also refuses a NaN.
    if (!(copie > 0)) {
        avvisa("Il numero di copie deve essere superiore a 0.");
        return;
    }
    // Keeps the narrowing to 16 bits further down within range.
    if (copie > 32767) {
        avvisa("Il numero di copie non può essere superiore a 32767.");
        return;
    }

    cCommonDialog dialogo(finestra_.selettoreFile());
    ParametriApertura richiesta;
    richiesta.Filter = "Tutti i Files (*.*)|*.*";
    richiesta.FilterIndex = 1;
    richiesta.InitDir = DefaultPath;
    richiesta.DlgTitle = "Carica File";
    richiesta.Owner = finestra_.handle();
    // Leaving here, or at the confirmation below, keeps DefaultPath as it was.
    if (!dialogo.VBGetOpenFileName(richiesta)) return;
    const std::string percorso = richiesta.Filename;

    if (!confermaStampanteAccesa()) return;

    const auto ultimo = percorso.find_last_of(kSeparatore);
    // The separator is kept: with a slash, "/home/dati/prova.txt" gives "/home/dati/". This
    // happens before the file is examined, so even an unreadable one moves the folder.
    DefaultPath = ultimo == std::string::npos ? std::string() : percorso.substr(0, ultimo + 1);

    const auto escape = ContieneEscape(percorso);
    // Tests whether there is an answer, not the answer itself: an empty result means the file
    // couldn't be read, while false still means a readable text file.
    if (escape) {
        const auto numeroCopie = static_cast<std::int16_t>(copie);
        // Read once, so all copies go by the same box text.
        const std::string testoBox = finestra_.testo(Controllo::ComboStampanti);
        // Counted in an int: a 16-bit counter would overflow past 32767 copies.
        for (int copia = 1; copia <= numeroCopie; ++copia) {
            CopiaCorrente = static_cast<std::int16_t>(copia);
            const ContestoInvio contesto{lavoro_, finestra_, testoBox, CopiaCorrente, copie};
            const EsitoInvio esito = *escape ? StampaFileBinario(percorso, contesto)
                                             : StampaFileTesto(percorso, contesto);
            // A printer that cannot be opened ends only its copy; a file or spooler failure has
            // been told once and would only repeat for every later copy.
            if (esito == EsitoInvio::Fallito) break;
        }
    } else {
        avvisa(MessaggioFileIlleggibile(percorso));
    }

    // CmdStampa_Click creates its copy relative to the current directory, so this also settles
    // where a later table lands. It runs after failed prints too, but not after the early returns
    // above.
    finestra_.impostaCartellaCorrente(ambiente_.cartellaApplicazione);
}

}  // namespace velmarin
