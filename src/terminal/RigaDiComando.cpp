#include "RigaDiComando.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "TestoPiattaforma.h"
#include "Versione.h"

namespace velmarin {

namespace {

using Azione = RichiestaRiga::Azione;

struct Comando {
    const char* nome;
    Azione azione;
    std::vector<std::string_view> opzioni;  // the value options it takes, besides --si
    bool si;                                // it asks for the confirmation
    bool unicode = false;                   // it takes --unicode
    bool numeri = false;                    // it takes the braille pages' numbers
};

const Comando kComandi[] = {
    {"tabella", Azione::Tabella, {"stampante", "caratteri", "righe", "codepage"}, true},
    {"invia", Azione::Invia,
     {"stampante", "copie", "codepage", "braille", "codice-braille", "caratteri", "righe",
      "numeri-pagina", "pagine-stampa", "prima-pagina"},
     true, false, true},
    {"stampanti", Azione::Stampanti, {}, false},
    {"tabelle-braille", Azione::TabelleBraille, {}, false},
    {"traduci", Azione::Traduci,
     {"braille", "codice-braille", "caratteri", "righe", "codepage", "o", "numeri-pagina",
      "pagine-stampa", "prima-pagina"},
     false, true, true},
    {"riconosci-codice", Azione::RiconosciCodice, {"risposte", "codepage"}, true},
};
// The options that take a value, each with the field of the request it fills.
struct OpzioneConValore {
    std::string_view nome;
    std::optional<std::string> RichiestaRiga::*campo;
};
const OpzioneConValore kOpzioniConValore[] = {
    {"stampante", &RichiestaRiga::stampante}, {"caratteri", &RichiestaRiga::caratteri},
    {"righe", &RichiestaRiga::righe},         {"copie", &RichiestaRiga::copie},
    {"codepage", &RichiestaRiga::codePage},   {"braille", &RichiestaRiga::braille},
    {"codice-braille", &RichiestaRiga::codiceBraille}, {"o", &RichiestaRiga::uscita},
    {"risposte", &RichiestaRiga::risposte},
    {"numeri-pagina", &RichiestaRiga::numeriPagina},   {"pagine-stampa", &RichiestaRiga::pagineStampa},
    {"prima-pagina", &RichiestaRiga::primaPagina},
};

bool contiene(const auto& elenco, std::string_view nome) {
    return std::find(std::begin(elenco), std::end(elenco), nome) != std::end(elenco);
}

const OpzioneConValore* opzioneConValore(std::string_view nome) {
    for (const OpzioneConValore& o : kOpzioniConValore)
        if (o.nome == nome) return &o;
    return nullptr;
}

RichiestaRiga solo(Azione azione) {
    RichiestaRiga r;
    r.azione = azione;
    return r;
}

RichiestaRiga errore(std::string testo) {
    RichiestaRiga r = solo(Azione::Errore);
    r.errore = std::move(testo);
    return r;
}

// "tabella, invia, stampanti"
std::string elencoComandi() {
    std::string elenco;
    for (const Comando& c : kComandi) elenco += (elenco.empty() ? "" : ", ") + std::string(c.nome);
    return elenco;
}

}  // namespace

bool EsisteNelSistema(const std::string& percorso) {
    std::error_code ec;
    return std::filesystem::exists(percorsoFile(percorso), ec);
}

RichiestaRiga LeggiRigaDiComando(const std::vector<std::string>& argomenti,
                                 const OpzioniToolkit& toolkit, const EsisteFile& esiste) {
    RichiestaRiga r;
    std::size_t i = 0;
    const Comando* comando = nullptr;
    if (!argomenti.empty())
        for (const Comando& c : kComandi)
            if (argomenti[0] == c.nome) comando = &c;
    if (comando) {
        r.azione = comando->azione;
        i = 1;
    }
    const std::string dove = comando ? comando->nome : "la finestra";

    bool aiuto = false, versione = false, soloFile = false;
    for (; i < argomenti.size(); ++i) {
        const std::string& a = argomenti[i];
        if (soloFile || a.size() < 2 || a[0] != '-') {
            if (comando && (comando->azione == Azione::Stampanti ||
                            comando->azione == Azione::TabelleBraille ||
                            comando->azione == Azione::RiconosciCodice))
                return errore("argomento inatteso: " + a);
            // "velmarin stampa": a command mistyped, which the window would only fail to open.
            if (!comando && !soloFile && r.file.empty() && !esiste(a))
                return errore("comando sconosciuto: " + a + " (e nessun file ha questo nome)\n" +
                              "comandi: " + elencoComandi());
            r.file.push_back(a);
            continue;
        }
        if (a == "--") {
            soloFile = true;
            continue;
        }
        const std::size_t trattini = a.compare(0, 2, "--") == 0 ? 2 : 1;
        const std::size_t uguale = a.find('=');
        const std::size_t fineNome = uguale == std::string::npos ? a.size() : uguale;
        const std::string nome = a.substr(trattini, fineNome - trattini);
        const std::string scritta = a.substr(0, uguale);  // the option as typed, dashes included
        std::optional<std::string> valore;
        if (uguale != std::string::npos) valore = a.substr(uguale + 1);
        auto prendiValore = [&]() -> bool {
            if (valore) return true;
            if (i + 1 >= argomenti.size()) return false;
            valore = argomenti[++i];  // whatever it is: "--righe -3" is a value
            return true;
        };
        const OpzioneConValore* const conValore = opzioneConValore(nome);

        if (nome == "h" || nome == "help") {
            aiuto = true;
        } else if (nome == "v" || nome == "version") {
            versione = true;
        } else if (nome == "si" || nome == "unicode" || conValore) {
            const bool ammessa =
                comando && (nome == "si"        ? comando->si
                            : nome == "unicode" ? comando->unicode
                                                : contiene(comando->opzioni, nome));
            if (!ammessa) return errore("opzione non prevista per " + dove + ": " + scritta);
            if (nome == "si" || nome == "unicode") {
                if (valore) return errore("l'opzione " + scritta + " non prende valori");
                (nome == "si" ? r.si : r.unicode) = true;
            } else {
                if (!prendiValore()) return errore("opzione non valida: manca il valore dopo " + scritta);
                r.*conValore->campo = *valore;
            }
        } else if (nome == "fronte-retro") {
            // A flag; "=no" turns off what the settings turned on.
            if (!comando || !comando->numeri)
                return errore("opzione non prevista per " + dove + ": " + scritta);
            if (valore && *valore != "si" && *valore != "no")
                return errore("valore non valido per " + scritta + ": " + *valore + " (si o no)");
            r.fronteRetro = !valore || *valore == "si";
        } else if (!comando && contiene(toolkit.conValore, nome)) {
            if (!prendiValore()) return errore("opzione non valida: manca il valore dopo " + scritta);
        } else if (!comando && contiene(toolkit.senzaValore, nome)) {
        } else {
            return errore("opzione sconosciuta: " + scritta);
        }
    }
    if (r.numeriPagina && *r.numeriPagina != "no" && *r.numeriPagina != "alto" &&
        *r.numeriPagina != "basso")
        return errore("valore non valido per --numeri-pagina: " + *r.numeriPagina +
                      " (no, alto o basso)");
    if (r.pagineStampa && *r.pagineStampa != "si" && *r.pagineStampa != "no")
        return errore("valore non valido per --pagine-stampa: " + *r.pagineStampa + " (si o no)");
    if (aiuto) return solo(Azione::Aiuto);
    if (versione) return solo(Azione::Versione);
    if (r.azione == Azione::Invia && r.file.empty()) return errore("manca il file da inviare");
    if (r.azione == Azione::Traduci && r.file.empty()) return errore("manca il file da tradurre");
    if (r.azione == Azione::Traduci && r.uscita && r.file.size() > 1)
        return errore("l'opzione -o vale per un file solo");
    if (r.azione == Azione::Tabella && !r.file.empty())
        return errore("argomento inatteso: " + r.file.front());
    return r;
}

std::string TestoAiuto() {
    return R"aiuto(Uso: velmarin [FILE...]
     velmarin tabella [--stampante NOME] [--caratteri C] [--righe R]
                      [--codepage N] [--si]
     velmarin invia FILE... [--stampante NOME] [--copie N]
                    [--codepage N] [--braille TABELLA] [--codice-braille D]
                    [--caratteri C] [--righe R] [--numeri-pagina no|alto|basso]
                    [--pagine-stampa si|no] [--prima-pagina N] [--fronte-retro]
                    [--si]
     velmarin stampanti
     velmarin tabelle-braille
     velmarin traduci FILE... [--braille TABELLA] [--codice-braille D]
                      [--caratteri C] [--righe R] [--codepage N] [-o USCITA]
                      [--numeri-pagina no|alto|basso] [--pagine-stampa si|no]
                      [--prima-pagina N] [--fronte-retro] [--unicode]
     velmarin riconosci-codice [--risposte CODICE=PUNTI,...] [--codepage N]
                               [--si]

Stampa la tabella di calibrazione dei caratteri 32-255 e invia file
a un embosser braille installato come stampante.

Senza comando apre la finestra. Con dei FILE la finestra li invia subito,
ciascuno come "Carica File", dopo la conferma.

Comandi:
  tabella    stampa la tabella come "Stampa Tabella" e ne scrive la copia
             nella cartella corrente
  invia      invia ogni FILE come "Carica File": come righe di testo, o byte
             per byte se contiene le sequenze di controllo dell'embosser;
             un testo UTF-8 o UTF-16 è convertito nella sua code page
  stampanti  elenca le stampanti; quella predefinita porta "(predefinita)"
  tabelle-braille
             elenca le tabelle della traduzione in braille: il nome, il file
             e la ricerca nei metadati di liblouis
  traduci    traduce ogni FILE di testo in braille come "Carica File" con
             una tabella, e lo scrive in un file .brf accanto al file (o in
             USCITA) invece di stamparlo
  riconosci-codice
             riconosce il codice dell'embosser dalla tabella stampata:
             chiede i punti della cella di alcuni codici (una risposta per
             riga da una pipe), nomina la tabella .dis di liblouis che
             corrisponde e, confermato, la conserva come codice dell'embosser
             nelle impostazioni (CodiceBraille=)

Opzioni:
  --stampante NOME  la stampante, con il nome esatto di una stampante installata:
                    un altro nome non stampa nulla ed esce con 4 (se manca:
                    la predefinita del sistema)
  --caratteri C     caratteri per riga (se manca: dalle impostazioni, o 29)
  --righe R         righe per pagina (se manca: dalle impostazioni, o 27)
  --copie N         copie di ogni file (se manca: 1)
  --codepage N      la code page dei codici dell'embosser, per esempio 850
                    o 437 (se manca: dalle impostazioni, o 1252; su Windows
                    la code page ANSI del sistema)
  --braille TABELLA traduce in braille i file di testo con la tabella: il suo
                    nome come in tabelle-braille, il nome del file o una
                    ricerca nei metadati ("language:it dots:6"); "Nessuna
                    traduzione" non traduce (se manca: la scelta della
                    finestra; per traduci, altrimenti "Italiano, 6 punti")
  --codice-braille D
                    il codice in cui il braille va all'embosser, una tabella
                    .dis di liblouis (se manca: dalle impostazioni, o
                    en-us-brf.dis per il braille a 6 punti e text_nabcc.dis
                    per quello a 8)
  --numeri-pagina no|alto|basso
                    il numero delle pagine braille: nella prima riga a destra
                    (alto), nell'ultima a destra (basso) o nessuno; la riga
                    del numero non ha testo, e una pagina ha una riga di testo
                    in meno (se manca: dalle impostazioni, o alto)
  --pagine-stampa si|no
                    nei documenti che segnano le pagine di stampa, il loro
                    numero a sinistra nella riga del numero e una riga di
                    separazione dove ne comincia una (se manca: dalle
                    impostazioni, o si)
  --prima-pagina N  il numero della prima pagina, da 1 (se manca: dalle
                    impostazioni, o 1)
  --fronte-retro    stampa sui due lati del foglio: il numero solo sulle
                    pagine dispari, e un numero pari di pagine per copia;
                    --fronte-retro=no lo toglie (se manca: dalle impostazioni)
  -o USCITA         il file scritto da traduci
  --unicode         traduci scrive il braille Unicode (FILE.braille.txt), da
                    leggere in un editor, invece del codice dell'embosser
  --risposte CODICE=PUNTI,...
                    le celle lette sulla tabella, senza domande: per esempio
                    --risposte 36=1246,64=4,96=0 (0 per la cella vuota)
  --si              conferma senza chiedere che la stampante è accesa (per
                    riconosci-codice: conserva il codice senza chiedere)
  -h, --help        mostra questo aiuto ed esce
  -v, --version     mostra la versione ed esce

I valori sono giudicati come quelli scritti nelle caselle della finestra.
Le impostazioni sono lette dal file della finestra, mai scritte, se non
per il codice che riconosci-codice conserva.
Nella traduzione in braille una riga del testo è un paragrafo; le righe
sono di 10-200 celle (--caratteri), le pagine di 1-1000 righe (--righe).
Le risposte di riconosci-codice sono i numeri dei punti in qualsiasi ordine
(1246, 1-2-4-6), 0 o una riga vuota per la cella vuota, non so per saltare
il codice.
Documenti: invia e traduci leggono DOCX, ODT, EPUB, HTML, Markdown (.md) e
PDF, riconosciuti dal contenuto, e li impaginano: titoli di livello 1
centrati, gli altri dalla cella 5, paragrafi rientrati di 2, elenchi con il
loro segno e il rientro sospeso, tabelle una riga per paragrafo (celle
separate da "; "), salti pagina; con "Nessuna traduzione" la stessa
impaginazione in caratteri della code page, con la stessa riga del numero:
i numeri in cifre, la riga di separazione di trattini (-).
Mai inviati, né come testo né byte per byte (stato 3): .doc e gli altri file
di Office vecchi, RTF, fogli di calcolo, presentazioni, immagini, archivi,
programmi, audio e video; un documento danneggiato, con il problema detto.
Alla domanda "Assicurarsi che la stampante sia accesa" Invio conferma,
Esc o n annullano; da una pipe o da un file una riga vuota conferma, ogni
altra riga e la fine dell'input annullano. Ctrl+C ferma l'invio e ritira
dalla coda il lavoro in preparazione.

Stato d'uscita:
  0    fatto
  1    errore imprevisto, o nessuno schermo per la finestra
  2    riga di comando non valida, o la traduzione in braille chiesta dove
       non c'è
  3    rifiutato: un valore non valido (una tabella braille che non c'è o
       non si può usare), un formato che non si legge o un documento
       danneggiato, o la conferma annullata; per riconosci-codice, nessun
       codice riconosciuto o le domande interrotte
  4    errore di stampa: stampante non trovata o non installata, nessuna
       stampante predefinita, server di stampa non raggiungibile o che non
       risponde, lavoro non accettato
  5    errore di file: un file da inviare o da tradurre illeggibile, o la
       copia della tabella, il file tradotto o l'uscita del comando non
       scritti
  6    in coda: tutto è stato inviato, ma un lavoro non è ancora arrivato
       all'embosser e attende nella coda della stampante (o è trattenuto)
  130  interrotto con Ctrl+C
Con più file vale lo stato del primo file che non è stato inviato; se
sono stati inviati tutti, 6 quando uno di loro attende ancora in coda.
)aiuto";
}

std::string TestoVersione() {
    return std::string(versione::kNomeProdotto) + " " + std::to_string(versione::kMajor) + "." +
           std::to_string(versione::kMinor) + "." + std::to_string(versione::kRevision);
}

}  // namespace velmarin
