#include "FormStampa.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <system_error>
#include <utility>
#include <type_traits>

#include "CommonDialog.h"
#include "DescrizioneFinestra.h"
#include "FilePiattaforma.h"
#include "Formato.h"
#include "Guida.h"
#include "Impostazioni.h"
#include "Invio.h"
#include "Modulo1.h"
#include "Numeri.h"
#include "RiconoscimentoCodice.h"
#include "Tabella.h"
#include "TestoPiattaforma.h"
#include "Versione.h"

namespace velmarin {

namespace {

using Orologio = std::chrono::steady_clock;

const char* const kAvviso = "Avviso";
// Beside a settings file that could not be read, the name it is kept under when replaced.
const char* const kSuffissoIlleggibile = ".illeggibile";
// The chooser's entry for the documents that can be read here.
std::string filtroDocumenti(const std::function<bool(Formato)>& legge) {
    std::string estensioni = "*.docx;*.odt;*.epub;*.html;*.htm;*.xhtml";
    if (legge(Formato::Markdown)) estensioni += ";*.md;*.markdown";
    if (legge(Formato::Pdf)) estensioni += ";*.pdf";
    return "Documenti (" + estensioni + ")|" + estensioni;
}
const char* const kConferma =
    "Assicurarsi che la stampante sia accesa.\r\nPremere Invio per iniziare, Esc per annullare.";

// The copies box: its value taken to its floor.
double leggiCopie(const std::string& testo) { return std::floor(Val(testo)); }

// A box's value rounded to the nearest whole number, halfway values to the even one, as the
// table rounds characters per line.
double arrotondato(double v) {
    const double sotto = std::floor(v);
    const double resto = v - sotto;
    return resto > 0.5 || (resto == 0.5 && std::fmod(sotto, 2.0) != 0.0) ? sotto + 1.0 : sotto;
}

// The first page's number as typed: digits alone, blanks around them aside.
std::optional<long long> primaPagina(const std::string& testo) {
    const auto inizio = testo.find_first_not_of(' ');
    if (inizio == std::string::npos) return std::nullopt;
    const auto fine = testo.find_last_not_of(' ');
    long long n = 0;
    for (std::size_t i = inizio; i <= fine; ++i) {
        if (testo[i] < '0' || testo[i] > '9') return std::nullopt;
        n = n * 10 + (testo[i] - '0');
        if (n > kPrimaPaginaMassima) return std::nullopt;
    }
    if (n < 1) return std::nullopt;
    return n;
}

bool sceltaNumeri(std::string_view valore) {
    for (const VoceScelta& v : kVociNumeriPagina)
        if (valore == v.valore) return true;
    return false;
}

// A line end that the settings reader would take for the end of the DefaultPath line.
bool haFineRiga(const std::string& testo) {
    return testo.find_first_of(kRegolaRighe == RegolaRighe::AncheLf ? "\r\n" : "\r") !=
           std::string::npos;
}

// Whether anything at all stands under the name: a file, a folder, a pipe, a link (one that
// leads nowhere too).
bool QualcosaCe(const std::string& percorso) {
    std::error_code ec;
    return std::filesystem::symlink_status(percorsoFile(percorso), ec).type() !=
           std::filesystem::file_type::not_found;
}

}  // namespace

// The boxes of the commands, and of the raw print job: the progress box, when one is open, is
// closed first, so that a message never stands behind it or shares the screen reader with it.
class FormStampa::MessaggiComando : public Messaggi {
public:
    explicit MessaggiComando(Finestra& finestra) : finestra_(finestra) {}
    AvanzamentoCopie* avanzamento = nullptr;

    bool mostra(const std::string& testo, const std::string& titolo, Pulsanti pulsanti,
                Icona icona) override;

private:
    Finestra& finestra_;
};

// The progress of the command's work: the file's classification, then the copies, then the wait
// for the printer to take the jobs. The box shows only once the work has run for `ritardo`; after
// that its text changes at most once every `intervallo` (a screen reader reads it), and every
// step asks the box whether to go on, which lets the events through.
class FormStampa::AvanzamentoCopie : public Progresso, public AttesaConsegna {
public:
    // `copie` 0: a file translated into another, with no copies and no printer.
    AvanzamentoCopie(Avanzamento& box, MessaggiComando& messaggi, std::chrono::milliseconds ritardo,
                     std::chrono::milliseconds intervallo, int copie)
        : box_(box),
          messaggi_(messaggi),
          ritardo_(ritardo),
          intervallo_(intervallo),
          copie_(copie),
          inizio_(Orologio::now()) {
        messaggi_.avanzamento = this;
    }
    ~AvanzamentoCopie() override {
        messaggi_.avanzamento = nullptr;
        nascondi();
    }
    AvanzamentoCopie(const AvanzamentoCopie&) = delete;
    AvanzamentoCopie& operator=(const AvanzamentoCopie&) = delete;

    // Copy n is about to begin. False when the user has asked to stop.
    bool copia(int n) {
        copia_ = n;
        fatti_ = totale_ = 0;
        return passo();
    }
    bool avanza(std::uintmax_t fatti, std::uintmax_t totale) override {
        fatti_ = fatti;
        totale_ = totale;
        return passo();
    }
    // Every job has been handed over; the printer is asked whether it has them. "Annulla" now
    // only stops the waiting.
    bool attendi(const std::string& stampante) override {
        stampanteAttesa_ = stampante;
        return passo();
    }
    // The box goes away for a message, and comes back at the next step if the work goes on.
    void nascondi() {
        if (!aperto_) return;
        aperto_ = false;
        box_.chiudi();
    }

private:
    double frazioneFile() const {
        return totale_ == 0 ? 0.0 : static_cast<double>(fatti_) / static_cast<double>(totale_);
    }
    int percentoFile() const { return static_cast<int>(frazioneFile() * 100.0); }
    std::string testo() const {
        if (!stampanteAttesa_.empty())
            return "In attesa che la stampante " + stampanteAttesa_ + " confermi di aver ricevuto " +
                   (copie_ > 1 ? "i lavori" : "il lavoro") + ". " + box_.comandoAnnulla() +
                   " smette di attendere: " +
                   (copie_ > 1 ? "i lavori restano" : "il lavoro resta") + " in coda.";
        if (copia_ == 0) return "Esame del file: " + std::to_string(percentoFile()) + "%.";
        if (copie_ == 0)
            return "Traduzione in braille: " + std::to_string(percentoFile()) + "% del file.";
        return "Invio della copia " + std::to_string(copia_) + " di " + std::to_string(copie_) +
               ": " + std::to_string(percentoFile()) + "% del file.";
    }

    // The bar says what the text says: the share of the file read by the step the text names
    // (the examination, or one copy). How long the wait lasts is not known: its bar only shows
    // that something goes on.
    int percento() const { return stampanteAttesa_.empty() ? percentoFile() : -1; }

    bool passo() {
        if (annullato_) return false;
        const auto ora = Orologio::now();
        if (!aperto_) {
            if (ora - inizio_ < ritardo_) return true;
            mostrato_ = {testo(), percento()};
            box_.apri("Invio in corso", mostrato_.first, mostrato_.second);
            aperto_ = true;
            ultimoTesto_ = ora;
        } else if (ora - ultimoTesto_ >= intervallo_) {
            // The same text again would only be read out again.
            if (auto daMostrare = std::make_pair(testo(), percento()); daMostrare != mostrato_) {
                mostrato_ = std::move(daMostrare);
                box_.aggiorna(mostrato_.first, mostrato_.second);
            }
            ultimoTesto_ = ora;
        }
        annullato_ = box_.annullato();
        return !annullato_;
    }

    Avanzamento& box_;
    MessaggiComando& messaggi_;
    std::chrono::milliseconds ritardo_, intervallo_;
    int copie_;
    int copia_ = 0;  // 0 while the file is classified
    std::string stampanteAttesa_;  // set once the jobs are followed
    std::pair<std::string, int> mostrato_;  // the text and bar the box shows
    std::uintmax_t fatti_ = 0, totale_ = 0;
    Orologio::time_point inizio_, ultimoTesto_;
    bool aperto_ = false;
    bool annullato_ = false;
};

bool FormStampa::MessaggiComando::mostra(const std::string& testo, const std::string& titolo,
                                         Pulsanti pulsanti, Icona icona) {
    if (avanzamento) avanzamento->nascondi();
    return finestra_.mostra(testo, titolo, pulsanti, icona);
}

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
      messaggi_(std::make_unique<MessaggiComando>(finestra)),
      lavoro_(spooler, *messaggi_) {}

FormStampa::~FormStampa() = default;

bool FormStampa::avvisa(const std::string& testo) {
    return messaggi_->mostra(testo, kAvviso, Pulsanti::Ok, Icona::Avviso);
}

std::string FormStampa::dalleImpostazioni(Controllo casella) const {
    const std::string& letto = casella == Controllo::TxtCaratteri ? impostazioniLette_.caratteri
                                                                  : impostazioniLette_.righe;
    // Only while the box still holds what the file gave it: a value typed since is the user's.
    if (impostazioniLette_.file.empty() || finestra_.testo(casella) != letto) return {};
    return "\r\nIl valore \"" + letto + "\" viene dal file delle impostazioni:\r\n" +
           impostazioniLette_.file;
}

bool FormStampa::confermaStampanteAccesa() {
    return messaggi_->mostra(kConferma, kAvviso, Pulsanti::OkAnnulla, Icona::Nessuna);
}

void FormStampa::erroreImprevisto(const char* motivo) {
    // Even the box may fail (no memory left): the window stays all the same.
    try {
        avvisa(std::string("Si è verificato un errore imprevisto (") + motivo +
               ").\r\nIl comando è stato interrotto; il programma resta aperto.");
    } catch (...) {
    }
}

// The boundary of every command: nothing thrown inside may end the program or freeze the window.
// A job open at that moment has already been withdrawn on the way out (RitiroSeEccezione).
template <class Comando>
EsitoComando FormStampa::protetto(Comando comando) {
    try {
        if constexpr (std::is_void_v<decltype(comando())>) {
            comando();
            return EsitoComando::Riuscito;
        } else {
            return comando();
        }
    } catch (const std::bad_alloc&) {
        erroreImprevisto("memoria insufficiente");
    } catch (const std::exception& e) {
        erroreImprevisto(e.what());
    } catch (...) {
        erroreImprevisto("errore sconosciuto");
    }
    return EsitoComando::Imprevisto;
}

bool FormStampa::Form_Load() {
    try {
        return avvio();
    } catch (...) {
        // Whatever start-up did not reach: the window opens on the defaults.
        try {
            if (AppDir.empty()) AppDir = ambiente_.cartellaApplicazione + kSeparatore;
            if (DefaultPath.empty()) DefaultPath = AppDir;
            if (percorsoScrittura_.empty()) percorsoScrittura_ = AppDir + "Velmarin.ini";
            avvisa("Si è verificato un errore imprevisto durante l'avvio.\r\n"
                   "Velmarin si apre con le impostazioni predefinite.");
        } catch (...) {
        }
        return true;
    }
}

bool FormStampa::avvio() {
    switch (istanza_.acquisisci()) {
        case EsitoIstanza::Unica: break;
        case EsitoIstanza::GiaInEsecuzione:
            avvisa(std::string("Il programma ") + versione::kNomeProdotto + " è gia in esecuzione.");
            return false;
        case EsitoIstanza::Errore:
            // Nobody can tell whether another instance runs: say what failed, and go on.
            avvisa(istanza_.motivo() + "\r\nNon si può sapere se " + versione::kNomeProdotto +
                   " è già in esecuzione; il programma si apre comunque.");
            break;
    }

    finestra_.impostaCaption(std::string(versione::kNomeProdotto) + " " + versione::kNoteLegali +
                             " Versione " + std::to_string(versione::kMajor) + "." +
                             std::to_string(versione::kMinor) + "." +
                             std::to_string(versione::kRevision));

    // Appended whatever the folder ends with: a root folder gives a doubled separator.
    AppDir = ambiente_.cartellaApplicazione + kSeparatore;

    // One question to the spooler for the list and the default.
    for (const auto& nome : elencoAvvio ? lavoro_.avvio(elencoAvvio()) : lavoro_.avvio())
        finestra_.aggiungiStampante(nome);
    finestra_.impostaTesto(Controllo::ComboStampanti, lavoro_.StampantePredefinita());

    leggiImpostazioni();
    // The rest of the list comes with RiempiElencoBraille: until then it says it is coming.
    if (braille && !sceltaBrailleAlBisogno) {
        std::vector<std::string> nomi;
        for (const TabellaBraille& t : tabelleBraille_) nomi.push_back(t.nome);
        nomi.push_back(kRicercaTabelle);
        finestra_.impostaTabelleBraille(nomi, tabelleBraille_.empty() ? std::string(kRicercaTabelle)
                                                                      : tabelleBraille_.front().nome);
    }
    if (!CodePageRichiesta.empty())
        if (auto pagina = PaginaCodici::DaNome(CodePageRichiesta)) pagina_ = *std::move(pagina);

    if (DefaultPath.empty()) DefaultPath = primaCartella();
    numerazioneAvvio_ = finestra_.numerazione();
    return true;
}

// Where "Carica File" first opens when the settings name no folder: the program's own folder,
// for a copy that lives in a folder of its own. An installed copy's folder cannot be written
// (/usr/bin, Program Files) and holds nothing of the user's: the user's documents instead.
std::string FormStampa::primaCartella() const {
    const std::string& documenti = ambiente_.cartellaDocumenti;
    if (documenti.empty() || CartellaScrivibile(AppDir)) return AppDir;
    return documenti.back() == kSeparatore ? documenti : documenti + kSeparatore;
}

void FormStampa::leggiImpostazioni() {
    const PercorsiImpostazioni percorsi = PercorsoImpostazioni(AppDir, ambiente_.cartellaUtente);
    percorsoScrittura_ = percorsi.scrittura;
    // Whatever stands under the name is read, or said why not: a folder, a pipe or a device is
    // refused before it is opened, so nothing waits on it.
    if (!QualcosaCe(percorsi.lettura)) return;
    ValoriImpostazioni valori{DefaultPath, finestra_.testo(Controllo::TxtRighe),
                              finestra_.testo(Controllo::TxtCaratteri)};
    const auto esito = LeggiImpostazioni(percorsi.lettura, valori, kSeparatore);
    if (!esito.ok) {
        // The file "Chiudi" would replace: kept beside the new one, as the user may need it.
        const bool conserva =
            esito.daConservare && scriveImpostazioni && percorsi.lettura == percorsoScrittura_;
        if (conserva) {
            daConservare_ = percorsi.lettura;
            // A name no earlier file kept so holds.
            conservatoCome_ = daConservare_ + kSuffissoIlleggibile;
            for (int n = 2; n < 1000 && QualcosaCe(conservatoCome_); ++n)
                conservatoCome_ = daConservare_ + kSuffissoIlleggibile + "-" + std::to_string(n);
        }
        avvisa(esito.errore +
               (conserva ? "\r\nAlla chiusura il file verrà conservato accanto alle nuove "
                           "impostazioni, come:\r\n" + conservatoCome_
                         : std::string()));
        return;
    }
    DefaultPath = valori.DefaultPath;
    finestra_.impostaTesto(Controllo::TxtRighe, valori.Righe);
    finestra_.impostaTesto(Controllo::TxtCaratteri, valori.Caratteri);
    impostazioniLette_ = {percorsi.lettura, valori.Caratteri, valori.Righe};
    codePageImpostazioni_ = valori.CodePage;
    if (!codePageImpostazioni_.empty() && CodePageRichiesta.empty()) {
        if (auto pagina = PaginaCodici::DaNome(codePageImpostazioni_))
            pagina_ = *std::move(pagina);
        else
            avvisa("Il file delle impostazioni:\r\n" + percorsi.lettura + "\r\nnomina la code page \"" +
                   codePageImpostazioni_ + "\", che non è una code page a un byte conosciuta.\r\n"
                   "Verrà usata la code page " + std::to_string(pagina_.numero()) + ".");
    }
    CodiceBraille = valori.CodiceBraille;
    leggiNumerazione(valori, percorsi.lettura);
    if (valori.TabellaBraille.empty() && valori.FileTabellaBraille.empty()) return;
    sceltaConservata_ = {"", valori.TabellaBraille, valori.FileTabellaBraille};
    if (!braille) return;
    sceltaDaRitrovare_ = true;
    if (!sceltaBrailleAlBisogno) ritrovaScelta();
}

void FormStampa::ritrovaScelta() {
    sceltaDaRitrovare_ = false;
    const TabellaBraille& conservata = sceltaConservata_;
    if (const auto t = braille->ritrovaSubito(conservata.ricerca, conservata.file)) {
        if (tabelleBraille_.empty()) tabelleBraille_ = {*t};
        finestra_.impostaTabellaBraille(t->nome);
        return;
    }
    avvisaTabellaPerduta();
}

void FormStampa::avvisaTabellaPerduta() {
    // Told once: "Chiudi" keeps "Nessuna traduzione" from now on.
    avvisa("La tabella braille scelta l'ultima volta non c'è più:\r\n" +
           sceltaConservata_.file + " (" + sceltaConservata_.ricerca + ").\r\n" +
           "I file di testo vengono inviati senza traduzione (\"" + kNessunaTraduzione +
           "\"); un'altra tabella si sceglie nell'elenco Braille.");
}

void FormStampa::leggiNumerazione(const ValoriImpostazioni& valori, const std::string& percorso) {
    NumerazioneFinestra n = finestra_.numerazione();
    std::string ignoti;
    auto ignoto = [&](const char* chiave, const std::string& valore, const char* ammessi) {
        ignoti += std::string("\r\n") + chiave + "=" + valore + " (valori: " + ammessi + ")";
    };
    auto siNo = [&](const char* chiave, const std::string& valore, bool& campo) {
        if (valore == "si" || valore == "no")
            campo = valore == "si";
        else
            ignoto(chiave, valore, "si, no");
    };
    const std::string* letti[] = {&valori.NumeriPagina, &valori.PagineStampa,
                                  &valori.PrimaPagina, &valori.FronteRetro};
    for (std::size_t i = 0; i < std::size(letti); ++i) numerazioneNelFile_[i] = !letti[i]->empty();
    if (!valori.NumeriPagina.empty()) {
        if (sceltaNumeri(valori.NumeriPagina))
            n.numeri = valori.NumeriPagina;
        else
            ignoto("NumeriPagina", valori.NumeriPagina, "alto, basso, no");
    }
    if (!valori.PagineStampa.empty()) siNo("PagineStampa", valori.PagineStampa, n.pagineStampa);
    if (!valori.PrimaPagina.empty()) {
        if (primaPagina(valori.PrimaPagina))
            n.primaPagina = valori.PrimaPagina;
        else
            ignoto("PrimaPagina", valori.PrimaPagina,
                   ("un numero intero da 1 a " + std::to_string(kPrimaPaginaMassima)).c_str());
    }
    if (!valori.FronteRetro.empty()) siNo("FronteRetro", valori.FronteRetro, n.fronteRetro);
    finestra_.impostaNumerazione(n);
    // Told once: "Chiudi" writes the value in use from now on.
    if (!ignoti.empty())
        avvisa("Il file delle impostazioni:\r\n" + percorso +
               "\r\nha per i numeri delle pagine braille dei valori che Velmarin non conosce:" +
               ignoti + "\r\nVerranno usati i valori predefiniti.");
}

void FormStampa::scriviNumerazione(ValoriImpostazioni& valori) const {
    const NumerazioneFinestra n = finestra_.numerazione();
    const NumerazioneFinestra& a = numerazioneAvvio_;
    auto siNo = [](bool v) { return std::string(v ? "si" : "no"); };
    if (numerazioneNelFile_[0] || n.numeri != a.numeri) valori.NumeriPagina = n.numeri;
    if (numerazioneNelFile_[1] || n.pagineStampa != a.pagineStampa)
        valori.PagineStampa = siNo(n.pagineStampa);
    // As typed, as the other boxes are written.
    if (numerazioneNelFile_[2] || n.primaPagina != a.primaPagina)
        valori.PrimaPagina = haFineRiga(n.primaPagina) ? a.primaPagina : n.primaPagina;
    if (numerazioneNelFile_[3] || n.fronteRetro != a.fronteRetro)
        valori.FronteRetro = siNo(n.fronteRetro);
}

void FormStampa::RiempiElencoBraille() {
    if (!braille || elencoBrailleCompleto_) return;
    protetto([this] {
        std::vector<TabellaBraille> tutte = braille->tabelle();
        // The table shown stays shown, found by its file: its name in the list may differ.
        const std::optional<TabellaBraille> mostrata = tabellaScelta();
        std::string nome = kNessunaTraduzione;
        bool perduta = false;
        if (mostrata) {
            auto stessa = std::find_if(tutte.begin(), tutte.end(), [&](const TabellaBraille& t) {
                return t.file == mostrata->file;
            });
            if (stessa != tutte.end()) {
                nome = stessa->nome;
            } else if (const auto t = braille->ritrova(mostrata->ricerca, mostrata->file)) {
                nome = t->nome;
            } else {
                perduta = true;
            }
        }
        tabelleBraille_ = std::move(tutte);
        elencoBrailleCompleto_ = true;
        std::vector<std::string> nomi;
        for (const TabellaBraille& t : tabelleBraille_) nomi.push_back(t.nome);
        finestra_.impostaTabelleBraille(nomi, nome);
        if (perduta) avvisaTabellaPerduta();
    });
}

void FormStampa::ScegliTabellaBraille(const std::optional<TabellaBraille>& tabella) {
    sceltaDaRitrovare_ = false;
    if (tabella && std::none_of(tabelleBraille_.begin(), tabelleBraille_.end(),
                                [&](const TabellaBraille& t) { return t.file == tabella->file; }))
        tabelleBraille_.push_back(*tabella);
    finestra_.impostaTabellaBraille(tabella ? tabella->nome : std::string(kNessunaTraduzione));
}

std::optional<TabellaBraille> FormStampa::tabellaScelta() {
    if (sceltaDaRitrovare_) ritrovaScelta();
    const std::string nome = finestra_.tabellaBraille();
    for (const TabellaBraille& t : tabelleBraille_)
        if (t.nome == nome) return t;
    return std::nullopt;
}

void FormStampa::CmdChiudi_Click() {
    protetto([this] { chiudi(); });
}

EsitoComando FormStampa::CmdStampa_Click() {
    return protetto([this] { return stampaTabella(); });
}

EsitoComando FormStampa::cmdCaricaFile_Click() {
    return protetto([this] { return caricaFile(nullptr); });
}

EsitoComando FormStampa::CaricaFileScelto(const std::string& percorso) {
    return protetto([&] { return caricaFile(&percorso); });
}

EsitoComando FormStampa::CaricaFileDati(const std::vector<std::string>& file,
                                        const AvvisoFile& primaDi) {
    std::vector<std::string> interi;
    for (const std::string& f : file) interi.push_back(PercorsoAssoluto(f));
    EsitoComando esito = EsitoComando::Riuscito;
    for (std::size_t i = 0; i < interi.size(); ++i) {
        if (primaDi && !primaDi(i, interi.size(), interi[i])) break;
        const EsitoComando questo = CaricaFileScelto(interi[i]);
        if (esito == EsitoComando::Riuscito ||
            (esito == EsitoComando::InCoda && questo != EsitoComando::Riuscito))
            esito = questo;
    }
    return esito;
}

void FormStampa::MostraGuida() {
    protetto([this] {
        const LuoghiGuida luoghi{finestra_.cartellaCorrente(), percorsoScrittura_, AppDir};
        messaggi_->mostra(TestoGuida(luoghi), kTitoloGuida, Pulsanti::Ok, Icona::Nessuna);
    });
}

ValoriImpostazioni FormStampa::valoriFinestra() {
    ValoriImpostazioni valori{DefaultPath, finestra_.testo(Controllo::TxtRighe),
                              finestra_.testo(Controllo::TxtCaratteri), codePageImpostazioni_};
    // A kept table that nothing looked for goes back as it was.
    const TabellaBraille scelta = braille && !sceltaDaRitrovare_
                                      ? tabellaScelta().value_or(TabellaBraille{})
                                      : sceltaConservata_;
    valori.TabellaBraille = scelta.ricerca;
    valori.FileTabellaBraille = scelta.file;
    valori.CodiceBraille = CodiceBraille;
    return valori;
}

void FormStampa::chiudi() {
    // Off Windows there is no drive to make current: the folder alone is enough.
    finestra_.impostaCartellaCorrente(ambiente_.cartellaApplicazione);

    ValoriImpostazioni valori = valoriFinestra();
    std::error_code ec;
    if (!daConservare_.empty() && daConservare_ == percorsoScrittura_ && QualcosaCe(daConservare_))
        std::filesystem::rename(percorsoFile(daConservare_), percorsoFile(conservatoCome_), ec);
    if (ec) {
        // Replacing it now would lose it.
        avvisa("Impossibile conservare il file delle impostazioni che non si poteva leggere:\r\n" +
               daConservare_ + "\r\n(" + MotivoErrore(ec.value()) +
               ").\r\nLe impostazioni non sono state salvate.");
    } else {
        daConservare_.clear();
        scriviNumerazione(valori);
        const auto esito = SalvaImpostazioni(percorsoScrittura_, valori);
        if (!esito.ok) avvisa(esito.errore);
    }
    finestra_.scarica();
}

EsitoComando FormStampa::stampaTabella() {
    constexpr auto rifiuto = EsitoComando::Rifiutato;
    lavoro_.DimenticaLavori();
    if (!confermaStampanteAccesa()) return rifiuto;

    double caratteri = 0, righe = 0;
    if (!leggiCaratteriERighe(caratteri, righe)) return rifiuto;
    if (caratteri < 8) {
        avvisa("Non si possono inserire meno di 8 caratteri\r\n"
               "perché un gruppo è composto da 8 caratteri e verrebbe spezzato." +
               dalleImpostazioni(Controllo::TxtCaratteri));
        return rifiuto;
    }
    if (righe == 0) {
        avvisa("Il numero delle righe non può essere 0" + dalleImpostazioni(Controllo::TxtRighe));
        return rifiuto;
    }

    const std::string testoBox = finestra_.testo(Controllo::ComboStampanti);
    std::string nomeScelto;
    if (!lavoro_.ApriLavoroStampa(testoBox, nomeScelto)) return EsitoComando::ErroreStampa;
    const RitiroSeEccezione ritiro(lavoro_);

    const Impaginazione tabella = ImpaginaTabella(caratteri, righe);

    // Named after the box text, in the current directory, with what no file name can hold
    // replaced (a Windows printer connection is "\\server\queue").
    const std::string nomeCopia = NomeFileCopia(testoBox);
    // Without its copy the summary would claim a file that is not there: withdraw the job.
    auto copiaFallita = [&](const char* verbo, const std::string& perche) {
        lavoro_.AnnullaLavoroStampa();
        avvisa(std::string("Impossibile ") + verbo + " il file " + nomeCopia + " nella cartella " +
               finestra_.cartellaCorrente() + " (" + perche +
               ").\r\nLa tabella non è stata stampata.");
        return EsitoComando::ErroreFile;
    };
    // Put in place whole: an older copy stays as it was when the new one cannot be written.
    FileSostitutivo copia;
    if (const std::string perche = copia.apri(nomeCopia); !perche.empty())
        return copiaFallita("creare", perche);
    // The printer gets the codes; the copy shows their characters, to be read beside the page.
    std::string testoCopia = InizioCopiaLeggibile(pagina_);
    for (const auto& riga : tabella.righe) {
        lavoro_.ScriviStampante(riga.formaStampante());
        testoCopia += CopiaLeggibile(riga.formaCopia(), pagina_);
    }
    if (!copia.scrivi(testoCopia)) return copiaFallita("scrivere", copia.motivo());
    if (const std::string perche = copia.conferma(); !perche.empty())
        return copiaFallita("scrivere", perche);
    if (!lavoro_.ChiudiLavoroStampa()) return EsitoComando::ErroreStampa;
    // Printed means at the device: a table that never got there is told instead of a summary,
    // and one that still waits opens it with where and why, so that "printed" is never heard
    // first.
    EsitoConsegna consegna;
    {
        AvanzamentoCopie attesa(finestra_.avanzamento(), *messaggi_, ritardoAvanzamento,
                                intervalloAvanzamento, 1);
        consegna = lavoro_.SeguiLavori(&attesa);
    }
    using Esito = EsitoConsegna::Esito;
    if (consegna.esito == Esito::NonArrivati) return EsitoComando::ErroreStampa;
    const bool inCoda = consegna.esito == Esito::InCoda;

    // With a box that names no installed printer the job went to the current printer: name that
    // one, so that the summary says where the table really went.
    const std::string stampante = nomeScelto.empty() ? lavoro_.stampanteLavoro() : nomeScelto;
    const std::string riepilogo =
        (inCoda ? consegna.inCoda + "\r\n" : "Stampa conclusa.\r\n") +
        "E' stata inviata alla stampante " + stampante +
        " la tabella di caratteri da 32 a 255 in " + std::to_string(tabella.pagine) + " pagine " +
        "con " + std::to_string(tabella.gruppiPerRiga) + " " + tabella.parolaGruppo + ".\r\n" +
        "E' stata scritta la stessa tabella nel file " + nomeCopia + ".";
    messaggi_->mostra(riepilogo, kTitoloRiepilogo, Pulsanti::Ok,
                      inCoda ? Icona::Avviso : Icona::Nessuna);
    return inCoda ? EsitoComando::InCoda : EsitoComando::Riuscito;
}

bool FormStampa::leggiCaratteriERighe(double& caratteri, double& righe) {
    const std::string testoCaratteri = finestra_.testo(Controllo::TxtCaratteri);
    const std::string testoRighe = finestra_.testo(Controllo::TxtRighe);
    const FormatoNumeri formato = formatoRegionale();
    if (!IsNumeric(testoCaratteri, formato)) {
        avvisa("Nella casella caratteri, devi immettere solo numeri." +
               dalleImpostazioni(Controllo::TxtCaratteri));
        return false;
    }
    if (!IsNumeric(testoRighe, formato)) {
        avvisa("Nella casella righe, devi immettere solo numeri." +
               dalleImpostazioni(Controllo::TxtRighe));
        return false;
    }
    caratteri = Val(testoCaratteri);
    righe = Val(testoRighe);
    return true;
}

std::optional<PaginaBraille> FormStampa::leggiPaginaBraille(const char* con) {
    // Read and judged as the table command reads them; then the bounds of a braille page.
    double caratteri = 0, righeLette = 0;
    if (!leggiCaratteriERighe(caratteri, righeLette)) return std::nullopt;
    const double celle = arrotondato(caratteri);
    const double righe = arrotondato(righeLette);
    if (!(celle >= kCelleMinime && celle <= kCelleMassime)) {
        avvisa(std::string(con) + ", i caratteri per riga devono essere almeno " +
               std::to_string(kCelleMinime) + " e al massimo " + std::to_string(kCelleMassime) +
               "." + dalleImpostazioni(Controllo::TxtCaratteri));
        return std::nullopt;
    }
    if (!(righe >= kRigheMinime && righe <= kRigheMassime)) {
        avvisa(std::string(con) + ", le righe per pagina devono essere almeno " +
               std::to_string(kRigheMinime) + " e al massimo " + std::to_string(kRigheMassime) +
               "." + dalleImpostazioni(Controllo::TxtRighe));
        return std::nullopt;
    }
    PaginaBraille pagina{static_cast<int>(celle), static_cast<int>(righe)};
    const NumerazioneFinestra n = finestra_.numerazione();
    pagina.numeri = n.numeri == "basso" ? NumeroPagine::Basso
                    : n.numeri == "no"  ? NumeroPagine::Nessuno
                                        : NumeroPagine::Alto;
    pagina.pagineStampa = n.pagineStampa;
    pagina.fronteRetro = n.fronteRetro;
    const std::optional<long long> prima = primaPagina(n.primaPagina);
    if (!prima) {
        avvisa("Il numero della prima pagina deve essere un numero intero da 1 a " +
               std::to_string(kPrimaPaginaMassima) + ".");
        return std::nullopt;
    }
    pagina.primaPagina = *prima;
    if (pagina.numeri != NumeroPagine::Nessuno && pagina.righe < 2) {
        avvisa("Con il numero di pagina, le righe per pagina devono essere almeno 2: una porta "
               "il numero.");
        return std::nullopt;
    }
    return pagina;
}

std::unique_ptr<TraduzioneBraille> FormStampa::preparaTraduzione(const TabellaBraille& tabella,
                                                                 bool unicode) {
    const std::optional<PaginaBraille> pagina = leggiPaginaBraille();
    if (!pagina) return nullptr;
    UscitaBraille uscita;
    uscita.codice = CodiceBraille;
    uscita.unicode = unicode;
    std::string errore;
    auto traduzione = braille->prepara(tabella, uscita, *pagina, errore);
    if (!traduzione) avvisa(errore);
    return traduzione;
}

std::unique_ptr<TraduzioneBraille> FormStampa::preparaCaratteri() {
    const std::optional<PaginaBraille> pagina = leggiPaginaBraille("Con un documento");
    if (!pagina) return nullptr;
    return braille->preparaCaratteri(*pagina, pagina_);
}

EsitoComando FormStampa::caricaFile(const std::string* scelto) {
    constexpr auto rifiuto = EsitoComando::Rifiutato;
    // A chooser may leave its folder current (Windows' does): the command ends in the folder it
    // began in, where the table's copy is written. The program's folder would be /usr/bin or
    // Program Files for an installed copy, where no copy can be written.
    struct CartellaRipristinata {
        Finestra& finestra;
        const std::string cartella;
        ~CartellaRipristinata() {
            if (!cartella.empty()) finestra.impostaCartellaCorrente(cartella);
        }
    } ripristino{finestra_, [&] {
        const std::string corrente = finestra_.cartellaCorrente();
        return corrente.empty() ? ambiente_.cartellaApplicazione : corrente;
    }()};
    lavoro_.DimenticaLavori();
    const double copie = leggiCopie(finestra_.testo(Controllo::txtCopie));
    if (!(copie > 0)) {
        avvisa("Il numero di copie deve essere superiore a 0.");
        return rifiuto;
    }
    if (copie > 32767) {
        avvisa("Il numero di copie non può essere superiore a 32767.");
        return rifiuto;
    }

    std::string percorso;
    if (scelto) {
        // Whole, so that its folder can be remembered; and only a file that the chooser would
        // have let be chosen, before the user is asked to switch the printer on.
        percorso = PercorsoAssoluto(*scelto);
        FileLettura prova;
        if (const std::string perche = prova.apri(percorso); !perche.empty()) {
            avvisa(MessaggioFileIlleggibile(percorso, perche));
            return EsitoComando::ErroreFile;
        }
    } else {
        cCommonDialog dialogo(finestra_.selettoreFile());
        ParametriApertura richiesta;
        // Everything first, and chosen: a file is known by its content, not by its name. The
        // documents where they can be read.
        richiesta.Filter = std::string("Tutti i Files (*.*)|*.*|") +
                           (leggeDocumenti() ? filtroDocumenti([this](Formato f) {
                                                   return leggeFormato(f);
                                               }) + "|"
                                             : std::string()) +
                           "Testo (*.txt;*.brf)|*.txt;*.brf";
        richiesta.FilterIndex = 1;
        richiesta.InitDir = DefaultPath;
        richiesta.DlgTitle = "Carica File";
        richiesta.Owner = finestra_.handle();
        if (!dialogo.VBGetOpenFileName(richiesta)) return rifiuto;
        percorso = richiesta.Filename;
    }

    // What the file is comes first: a document or a format not read is never sent as text nor
    // byte for byte, and the printer need not be switched on for it. A file that cannot be read
    // is told further on, as before.
    std::optional<Riconoscimento> documento;
    {
        std::string motivo;
        if (const auto formato = RiconosciFile(percorso, motivo);
            formato && formato->formato != Formato::Testo) {
            if (!leggeFormato(formato->formato)) {
                avvisa(MessaggioFormatoNonLetto(percorso, *formato, leggeFormato(formato->formato)));
                return rifiuto;
            }
            documento = formato;
        }
    }

    if (!confermaStampanteAccesa()) return rifiuto;

    const auto ultimo = percorso.find_last_of(kSeparatore);
    const std::string cartella =
        ultimo == std::string::npos ? std::string() : percorso.substr(0, ultimo + 1);
    if (haFineRiga(cartella)) {
        // The settings file keeps one value a line: such a name would come back cut at the next
        // start. The folder is not remembered; the file is sent all the same.
        avvisa("Il nome della cartella del file contiene un a capo, che il file delle "
               "impostazioni non può conservare:\r\n" + cartella +
               "\r\nLa cartella non verrà ricordata; il file viene inviato comunque.");
    } else {
        DefaultPath = cartella;
    }

    const auto numeroCopie = static_cast<std::int16_t>(copie);
    const std::string testoBox = finestra_.testo(Controllo::ComboStampanti);
    // The first failure met tells how the command ended.
    EsitoComando esitoComando = EsitoComando::Riuscito;
    auto fallito = [&](EsitoComando e) {
        if (esitoComando == EsitoComando::Riuscito) esitoComando = e;
    };
    int intere = 0;
    bool inCoda = false;    // the last copy's summary said that some job still waits
    CaratteriSenzaCodice senzaCodice;  // of the last copy converted: every copy holds the same
    bool ritirata = false;  // stopped halfway through a copy's job
    bool annullato = false;
    std::unique_ptr<TraduzioneBraille> traduzione;
    bool ultimaInviata = false;  // the last copy went out, and its summary was shown
    std::vector<int> nonIniziate;  // copies whose job could not begin
    int ritirataPerErrore = 0;  // the copy whose failure ended the sending
    {
        AvanzamentoCopie avanzamento(finestra_.avanzamento(), *messaggi_, ritardoAvanzamento,
                                     intervalloAvanzamento, numeroCopie);
        // Classifying a large file takes a while too: it is the first part of the work.
        std::string motivo;
        // A document is read by its reader, never as text lines nor byte for byte.
        const auto classificazione =
            documento ? std::optional<Classificazione>(Classificazione{})
                      : ClassificaFile(percorso, &motivo, kRegolaRighe, &avanzamento);
        if (!classificazione && motivo.empty()) {
            annullato = true;
        } else if (!classificazione) {
            // Nothing was begun: a pipe, a device or a folder is refused before it is read.
            avvisa(MessaggioFileIlleggibile(percorso, motivo));
            fallito(EsitoComando::ErroreFile);
        } else if (documento && !tabellaScelta() &&
                   !(traduzione = preparaCaratteri())) {
            fallito(rifiuto);
        } else if (const auto tabella =
                       classificazione->escape || !braille || traduzione ? std::nullopt
                                                                         : tabellaScelta();
                   tabella && !(traduzione = preparaTraduzione(*tabella, false))) {
            // A text file with a table chosen: nothing is sent untranslated.
            fallito(rifiuto);
        } else {
            if (traduzione) traduzione->leggiCome(documento ? documento->formato : Formato::Testo);
            // Counted in an int: a 16-bit counter would overflow past 32767 copies.
            for (int copia = 1; copia <= numeroCopie; ++copia) {
                if (!avanzamento.copia(copia)) {
                    annullato = true;
                    break;
                }
                CopiaCorrente = static_cast<std::int16_t>(copia);
                ContestoInvio contesto{lavoro_, *messaggi_, testoBox, CopiaCorrente, copie,
                                       &avanzamento, &avanzamento};
                contesto.codifica = classificazione->codifica;
                contesto.pagina = &pagina_;
                contesto.senzaCodice = &senzaCodice;
                if (intere + 1 != copia) contesto.copieIntere = intere + 1;
                // Once some copy has gone out, a failure is not "nothing printed".
                lavoro_.nonStampato = intere > 0 ? "La copia " + std::to_string(copia) +
                                                       " non è stata stampata."
                                                 : std::string();
                const EsitoInvio esito = classificazione->escape
                                             ? StampaFileBinario(percorso, contesto)
                                         : traduzione ? StampaFileProdotto(percorso, contesto,
                                                                           *traduzione)
                                                      : StampaFileTesto(percorso, contesto);
                if (esito == EsitoInvio::Inviato || esito == EsitoInvio::InCoda) ++intere;
                inCoda = inCoda || esito == EsitoInvio::InCoda;
                ultimaInviata = (esito == EsitoInvio::Inviato || esito == EsitoInvio::InCoda) &&
                                copia == numeroCopie;
                ritirata = annullato = esito == EsitoInvio::Annullato;
                if (esito == EsitoInvio::NonAperto) nonIniziate.push_back(copia);
                if (esito == EsitoInvio::Fallito || esito == EsitoInvio::FileIlleggibile ||
                    esito == EsitoInvio::NonProdotto)
                    ritirataPerErrore = copia;
                if (esito == EsitoInvio::NonAperto || esito == EsitoInvio::Fallito ||
                    esito == EsitoInvio::NonArrivato)
                    fallito(EsitoComando::ErroreStampa);
                if (esito == EsitoInvio::FileIlleggibile) fallito(EsitoComando::ErroreFile);
                if (esito == EsitoInvio::NonProdotto) fallito(rifiuto);
                // A printer that cannot be opened ends only its copy; a file, spooler or
                // translation failure has been told once and would only repeat for every later
                // copy.
                if (esito == EsitoInvio::Fallito || esito == EsitoInvio::FileIlleggibile ||
                    esito == EsitoInvio::NonProdotto || annullato)
                    break;
            }
        }
    }
    lavoro_.nonStampato.clear();
    // A sending that stopped after some copies says which went out and what became of the rest.
    if (!annullato && intere > 0 && (ritirataPerErrore > 0 || !nonIniziate.empty())) {
        std::string testo = "Copie inviate per intero: " + std::to_string(intere) + " di " +
                            std::to_string(numeroCopie) + ".";
        if (!nonIniziate.empty()) {
            testo += nonIniziate.size() == 1 ? "\r\nNon è stato possibile iniziare la copia "
                                             : "\r\nNon è stato possibile iniziare le copie ";
            for (std::size_t i = 0; i < nonIniziate.size(); ++i)
                testo += (i == 0 ? "" : i + 1 == nonIniziate.size() ? " e " : ", ") +
                         std::to_string(nonIniziate[i]);
            testo += ".";
        }
        if (ritirataPerErrore > 0)
            testo += "\r\nLa copia " + std::to_string(ritirataPerErrore) +
                     " è stata ritirata dalla coda di stampa" +
                     (ritirataPerErrore < numeroCopie
                          ? "; le copie successive non sono state inviate."
                          : ".");
        avvisa(testo);
    }
    if (annullato)
        avvisa("Invio annullato.\r\nCopie inviate per intero: " + std::to_string(intere) + " di " +
               std::to_string(numeroCopie) + "." +
               (ritirata ? "\r\nLa copia che era in preparazione è stata ritirata dalla coda di "
                           "stampa."
                         : ""));
    if (annullato) fallito(rifiuto);
    if (inCoda) fallito(EsitoComando::InCoda);
    // Nothing becomes "?" unannounced: told once, after the summary, for the copies sent.
    if (intere > 0 && senzaCodice.quanti > 0)
        avvisa(MessaggioSenzaCodice(percorso, senzaCodice, pagina_));
    // After the summary: what the braille lacks.
    if (traduzione && ultimaInviata)
        if (const std::string tralasciati = traduzione->tralasciati(); !tralasciati.empty())
            avvisa(tralasciati);
    return esitoComando;
}

EsitoComando FormStampa::TraduciInFile(const std::string& percorso, const std::string& uscita,
                                       bool unicode) {
    return protetto([&] { return traduciInFile(percorso, uscita, unicode); });
}

EsitoComando FormStampa::traduciInFile(const std::string& percorsoDato,
                                       const std::string& uscitaData, bool unicode) {
    if (!braille) {
        avvisa("La traduzione in braille non è disponibile in questa versione di Velmarin.");
        return EsitoComando::Rifiutato;
    }
    const std::string percorso = PercorsoAssoluto(percorsoDato);
    const std::string uscita = PercorsoAssoluto(uscitaData);
    // Nothing is being printed here: what was not done is the file to write.
    auto illeggibile = [&](const std::string& perche) {
        avvisa("Impossibile leggere il file " + percorso + " (" + perche + ").\r\nIl file " +
               uscita + " non è stato scritto.");
        return EsitoComando::ErroreFile;
    };
    {
        FileLettura prova;
        if (const std::string perche = prova.apri(percorso); !perche.empty())
            return illeggibile(perche);
    }
    std::error_code ec;
    if (uscita == percorso || std::filesystem::equivalent(percorsoFile(uscita), percorsoFile(percorso), ec)) {
        avvisa("Il file tradotto non può prendere il posto del file da tradurre:\r\n" + uscita);
        return EsitoComando::Rifiutato;
    }
    // The table of the list, else the first of the list: Italian.
    std::optional<TabellaBraille> tabella = tabellaScelta();
    if (!tabella)
        if (const std::vector<TabellaBraille> tutte = braille->tabelle(); !tutte.empty())
            tabella = tutte.front();
    if (!tabella) {
#ifdef _WIN32
        avvisa("Non si trova nessuna tabella braille: manca la cartella tables accanto a "
               "velmarin.exe?");
#else
        avvisa("Non si trova nessuna tabella braille: manca il pacchetto liblouis-data?");
#endif
        return EsitoComando::Rifiutato;
    }

    AvanzamentoCopie avanzamento(finestra_.avanzamento(), *messaggi_, ritardoAvanzamento,
                                 intervalloAvanzamento, 0);
    std::string motivo;
    const auto formato = RiconosciFile(percorso, motivo);
    if (!formato) {
        avvisa(MessaggioFileIlleggibile(percorso, motivo));
        return EsitoComando::ErroreFile;
    }
    if (formato->formato == Formato::NonLetto ||
        (EDocumento(formato->formato) && !leggeFormato(formato->formato))) {
        avvisa(MessaggioFormatoNonLetto(percorso, *formato, leggeFormato(formato->formato)));
        return EsitoComando::Rifiutato;
    }
    const auto classificazione =
        EDocumento(formato->formato)
            ? std::optional<Classificazione>(Classificazione{})
            : ClassificaFile(percorso, &motivo, kRegolaRighe, &avanzamento);
    if (!classificazione && motivo.empty()) return EsitoComando::Rifiutato;
    if (!classificazione) return illeggibile(motivo);
    if (classificazione->escape) {
        avvisa("Il file " + percorso + " contiene le sequenze di controllo dell'embosser: è già "
               "pronto per la stampa e non si traduce.");
        return EsitoComando::Rifiutato;
    }
    std::unique_ptr<TraduzioneBraille> traduzione = preparaTraduzione(*tabella, unicode);
    if (!traduzione) return EsitoComando::Rifiutato;
    traduzione->leggiCome(formato->formato);
    if (!avanzamento.copia(1)) return EsitoComando::Rifiutato;

    // Written beside its place, in a file of this run's own, and put there whole: an old file of
    // the name stays until then, and two runs at once each leave a whole file of their own.
    FileSostitutivo file;
    auto nonScritto = [&](const std::string& perche) {
        avvisa("Impossibile scrivere il file " + uscita + " (" + perche + ").");
        return EsitoComando::ErroreFile;
    };
    if (const std::string perche = file.apri(uscita); !perche.empty()) return nonScritto(perche);
    // Every way out but the last leaves no part of a file behind (the writer removes it), and
    // says why.
    const auto esito = traduzione->produci(
        percorso, classificazione->codifica, pagina_,
        [&](std::string_view byte) { return file.scrivi(byte); }, &avanzamento, motivo);
    switch (esito) {
    case ProduttoreInvio::Esito::Fatto: break;
    case ProduttoreInvio::Esito::Annullato:
        avvisa("Traduzione annullata: il file " + uscita + " non è stato scritto.");
        return EsitoComando::Rifiutato;
    case ProduttoreInvio::Esito::FileIlleggibile: return illeggibile(motivo);
    case ProduttoreInvio::Esito::NonProdotto:
        avvisa(motivo + "\r\nIl file " + uscita + " non è stato scritto.");
        return EsitoComando::Rifiutato;
    }
    if (!file.motivo().empty()) return nonScritto(file.motivo());
    if (const std::string perche = file.conferma(); !perche.empty()) return nonScritto(perche);

    const long long pagine = traduzione->pagine();
    messaggi_->mostra(std::string(EDocumento(formato->formato) ? "Letto come " +
                                          NomeBreve(formato->formato) + " e tradotto il file "
                                                                   : "Tradotto il file ") +
                          percorso + "\r\nnel file " + uscita + " con " +
                          traduzione->descrizione() + ": " + std::to_string(pagine) +
                          (pagine == 1 ? " pagina" : " pagine") + traduzione->numerazione() + ".",
                      kTitoloRiepilogo, Pulsanti::Ok, Icona::Nessuna);
    if (const std::string tralasciati = traduzione->tralasciati(); !tralasciati.empty())
        avvisa(tralasciati);
    return EsitoComando::Riuscito;
}

EsitoComando FormStampa::RiconosciCodice(const std::string* risposte) {
    return protetto([&] { return riconosciCodice(risposte); });
}

EsitoComando FormStampa::riconosciCodice(const std::string* risposte) {
    constexpr auto rifiuto = EsitoComando::Rifiutato;
    if (!braille) {
        avvisa("La traduzione in braille non è disponibile in questa versione di Velmarin.");
        return rifiuto;
    }
    const std::vector<CodiceCandidato> candidati = braille->codiciEmbosser();
    if (candidati.empty()) {
        avvisa("Non si trova nessun codice dell'embosser (le tabelle .dis di liblouis): manca il "
               "pacchetto liblouis-data?");
        return rifiuto;
    }
    RiconoscimentoCodice riconoscimento(candidati);
    if (risposte) {
        std::string errore;
        const auto date = LeggiRisposte(*risposte, errore);
        if (date.empty()) {
            avvisa("Le risposte \"" + *risposte + "\" non sono valide: " + errore + ".");
            return rifiuto;
        }
        for (const auto& [codice, testo] : date)
            if (const std::string perche = riconoscimento.rispondi(codice, testo); !perche.empty()) {
                avvisa("La risposta per il codice " + std::to_string(codice) + " non è valida: " +
                       perche);
                return rifiuto;
            }
    } else {
        while (const auto codice = riconoscimento.domanda()) {
            const std::string domanda = TestoDomanda(*codice, pagina_);
            std::string avviso;
            for (;;) {
                const auto testo = finestra_.chiediCella(domanda, avviso);
                if (!testo) {
                    avvisa("Riconoscimento annullato: il codice dell'embosser non è cambiato.");
                    return rifiuto;
                }
                avviso = riconoscimento.rispondi(*codice, *testo);
                if (avviso.empty()) break;
            }
        }
    }

    const EsitoRiconoscimento esito = riconoscimento.esito();
    const std::string& codice = esito.daConservare;
    const bool inUso = !codice.empty() && codice == CodiceBraille;
    messaggi_->mostra(TestoEsito(esito) + (inUso ? " È già il codice dell'embosser in uso." : ""),
                      kTitoloRiepilogo, Pulsanti::Ok, codice.empty() ? Icona::Avviso : Icona::Nessuna);
    if (codice.empty()) return rifiuto;
    if (inUso) return EsitoComando::Riuscito;
    if (!messaggi_->mostra(TestoConserva(codice), kTitoloRiconoscimento, Pulsanti::OkAnnulla,
                           Icona::Nessuna))
        return EsitoComando::Riuscito;
    return conservaCodice(codice) ? EsitoComando::Riuscito : EsitoComando::ErroreFile;
}

bool FormStampa::conservaCodice(const std::string& codice) {
    // Only the code changes now: the rest of the file stays as it is until "Chiudi".
    const PercorsiImpostazioni percorsi = PercorsoImpostazioni(AppDir, ambiente_.cartellaUtente);
    // As "Chiudi" would write it, where the file does not say.
    ValoriImpostazioni valori = valoriFinestra();
    if (EsisteFile(percorsi.lettura)) {
        ValoriImpostazioni letti = valori;
        if (!LeggiImpostazioni(percorsi.lettura, letti, kSeparatore).ok) {
            // Written over, its other values would be lost.
            avvisa("Impossibile leggere il file delle impostazioni:\r\n" + percorsi.lettura +
                   "\r\nIl codice dell'embosser non è stato conservato.");
            return false;
        }
        valori = std::move(letti);
    }
    valori.CodiceBraille = codice;
    const auto esito = SalvaImpostazioni(percorsoScrittura_, valori);
    if (!esito.ok) {
        avvisa(esito.errore);
        return false;
    }
    CodiceBraille = codice;
    messaggi_->mostra("Il codice dell'embosser ora è " + codice + ", nel file " +
                          percorsoScrittura_ + ".",
                      kTitoloRiepilogo, Pulsanti::Ok, Icona::Nessuna);
    return true;
}

}  // namespace velmarin
