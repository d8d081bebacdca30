#include "Guida.h"

#include <string_view>

#include "DescrizioneFinestra.h"
#include "TestoPiattaforma.h"
#include "Versione.h"

namespace velmarin {

namespace {

// What Carica File does with documents.
#define kGuidaDocumenti                                                                          \
    " Legge anche i documenti Word (DOCX), OpenDocument (ODT), EPUB, le pagine web, Markdown e "  \
    "PDF, e li impagina: titoli, paragrafi rientrati, elenchi con il loro segno, tabelle una riga " \
    "per paragrafo, salti pagina. Non invia mai i file di Office vecchi (.doc), RTF, fogli di "   \
    "calcolo, presentazioni, immagini, archivi, programmi, audio e video."

// What each control does, by its name in the description. A control without a line here is still
// listed, by its caption and key.
struct VoceGuida {
    std::string_view nome;
    const char* cosa;
};
constexpr VoceGuida kVoci[] = {
    {"ComboStampanti",
     "la stampante che riceve i lavori: le frecce scelgono tra le stampanti installate, oppure se "
     "ne scrive il nome."},
    {"TxtCaratteri", "quanti caratteri in ogni riga della tabella, almeno 8."},
    {"TxtRighe", "quante righe in ogni pagina della tabella."},
    {"txtCopie", "quante volte Carica File invia il file."},
    {"cmdCaricaFile",
     "sceglie un file e lo invia alla stampante: come righe di testo, oppure così com'è se "
     "contiene già i comandi dell'embosser." kGuidaDocumenti},
    {"ComboBraille",
     "la tabella con cui Carica File traduce in braille i file di testo; con Nessuna traduzione li "
     "invia così come sono."},
    {"ComboNumeriPagina",
     "dove le pagine tradotte in braille portano il loro numero: In alto a destra, In basso a "
     "destra, o Nessuno. La riga del numero non ha testo: una pagina ha una riga di testo in "
     "meno. Anche i documenti impaginati in caratteri, con Nessuna traduzione, hanno la riga "
     "del numero: i numeri in cifre, la riga di separazione delle pagine di stampa di trattini."},
    {"TxtPrimaPagina", "il numero della prima pagina, per esempio per il secondo volume di un libro."},
    {"ChkPagineStampa",
     "nei documenti che segnano le loro pagine, il numero della pagina di stampa a sinistra "
     "nella riga del numero, e una riga di separazione dove ne comincia una nuova."},
    {"ChkFronteRetro",
     "per la stampa sui due lati del foglio: il numero solo sulle pagine dispari, e ogni copia "
     "con un numero pari di pagine."},
    {"CmdStampa", "stampa la tabella di calibrazione e ne scrive una copia in un file di testo."},
    {"CmdChiudi", "salva le impostazioni e chiude Velmarin."},
    {"CmdRiconosci",
     "riconosce il codice dell'embosser dalla tabella stampata: chiede i punti della cella di "
     "alcuni codici, uno alla volta, e conserva nelle impostazioni il codice che corrisponde."},
};

const char* cosaFa(std::string_view nome) {
    for (const auto& v : kVoci)
        if (v.nome == nome) return v.cosa;
    return nullptr;
}

#ifdef _WIN32
constexpr bool kTraduzione = true;
constexpr const char* kCoda =
    "L'embosser va aggiunto come stampante con il driver \"Generic / Text Only\", che passa i "
    "byte di Velmarin senza cambiarli (Impostazioni, Stampanti e scanner).";
#else
constexpr bool kTraduzione = true;
constexpr const char* kCoda =
    "L'embosser va installato come coda di stampa raw, senza driver; per esempio, per un "
    "embosser in rete:\r\nsudo lpadmin -p Embosser -E -v socket://192.168.1.50:9100\r\n"
    "Per un embosser USB, l'indirizzo da dare a -v è quello che mostra sudo lpinfo -v.";
#endif

// Where the installation puts the README, from the program's folder (VELMARIN_LEGGIMI).
std::string leggimi(const std::string& cartellaProgramma) {
    return testoDelPercorso(
        (percorsoFile(cartellaProgramma) / percorsoFile(VELMARIN_LEGGIMI)).lexically_normal());
}

}  // namespace

std::string TestoGuida(const LuoghiGuida& luoghi) {
    const std::string a = "\r\n";
    std::string testo = std::string(versione::kNomeProdotto) +
                        " stampa su un embosser braille, installato come stampante, la tabella "
                        "dei caratteri da 32 a 255, e gli invia file." +
                        a + a + "I controlli, nell'ordine del tasto Tab:" + a;
    const char* etichetta = nullptr;
    for (const ControlloFinestra& c : kControlliFinestra) {
        if (c.traduzione && !kTraduzione) continue;
        if (c.tipo == TipoControllo::Etichetta) {
            etichetta = c.testo;
            continue;
        }
        // A button or a check box by its caption; any box by the label just before it.
        const char* nome = c.tipo == TipoControllo::Pulsante          ? c.testo
                           : c.tipo == TipoControllo::Spunta          ? c.didascalia
                           : c.tipo == TipoControllo::ElencoStampanti ? kEtichettaElencoStampanti
                           : etichetta                                ? etichetta
                                                                      : c.nome;
        testo += senzaTastoAccesso(nome);
        if (const char t = tastoAccesso(nome)) testo += std::string(" (Alt+") + t + ")";
        const char* cosa = cosaFa(c.nome);
        testo += cosa ? std::string(": ") + cosa : std::string(".");
        testo += a;
    }
    testo += a + "Invio avvia Stampa Tabella, o il pulsante che ha il focus; Esc fa quello che fa "
             "Chiudi; F1 apre questa guida." +
             a + a;

    testo += "Stampa Tabella scrive la copia della tabella nella cartella corrente (ora " +
             luoghi.cartellaCorrente +
             "), in un file con il nome della stampante e .txt, per esempio Embosser.txt." + a +
             "Chiudi salva l'ultima cartella usata, le righe e i caratteri nel file " +
             luoghi.impostazioni + "." + a + a;

    testo += std::string(kCoda) + a + "La guida completa, in inglese, è nel file " +
             leggimi(luoghi.cartellaProgramma) + "." + a + a;

    testo += std::string(versione::kNomeProdotto) + " versione " +
             std::to_string(versione::kMajor) + "." + std::to_string(versione::kMinor) + "." +
             std::to_string(versione::kRevision) + ". " + versione::kNoteLegali + "." + a +
             "Software libero: si può ridistribuire e modificare secondo la GNU General Public "
             "License, versione 3 o successiva. Non c'è alcuna garanzia.";
    return testo;
}

}  // namespace velmarin
