// The whole program as a user drives it: the real window, its real boxes and chooser, the CUPS
// backend and a private print server whose virtual embossers record every byte they receive.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "BrailleLouis.h"
#include "CupsSpooler.h"
#include "FinestraDoppia.h"
#include "AvvioQt.h"
#include "FormStampa.h"
#include "Processo.h"
#include "QtFormStampa.h"
#include "ServerCups.h"
#include "Tabella.h"
#include "Pdf.h"
#include "Zip.h"
#include "LeggiFile.h"
#include "PaginaCodici.h"

using namespace velmarin;
using namespace velmarin::test;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

// Passes every call on to the real backend, counting writes, with a hook after each one, and
// keeping the questions asked about printers.
class SpoolerContato : public Spooler {
public:
    explicit SpoolerContato(Spooler& vero) : vero_(vero) {}
    int scritture = 0;
    std::function<void(int)> dopoScrittura;
    std::vector<std::string> domande;

    std::vector<std::string> stampanti() override {
        domande.push_back("stampanti");
        return vero_.stampanti();
    }
    std::string predefinita() override {
        domande.push_back("predefinita");
        return vero_.predefinita();
    }
    ElencoStampanti elencoConPredefinita() override {
        domande.push_back("elencoConPredefinita");
        return vero_.elencoConPredefinita();
    }
    Ricerca cerca(const std::string& nome) override {
        domande.push_back("cerca:" + nome);
        return vero_.cerca(nome);
    }
    Ricerca almenoUna() override {
        domande.push_back("almenoUna");
        return vero_.almenoUna();
    }
    Handle apri(const std::string& n) override { return vero_.apri(n); }
    EsitoSpooler iniziaDocumento(Handle h, const std::string& d) override {
        return vero_.iniziaDocumento(h, d);
    }
    EsitoSpooler scrivi(Handle h, std::string_view dati) override {
        auto e = vero_.scrivi(h, dati);
        ++scritture;
        if (dopoScrittura) dopoScrittura(scritture);
        return e;
    }
    EsitoSpooler terminaDocumento(Handle h) override { return vero_.terminaDocumento(h); }
    void annullaDocumento(Handle h) override { vero_.annullaDocumento(h); }
    void chiudi(Handle h) override { vero_.chiudi(h); }
    std::uint32_t idLavoro(Handle h) override { return vero_.idLavoro(h); }
    StatoConsegna statoLavoro(const std::string& stampante, std::uint32_t id) override {
        return vero_.statoLavoro(stampante, id);
    }
    std::string comeRiattivare(const std::string& stampante) override {
        return vero_.comeRiattivare(stampante);
    }

private:
    Spooler& vero_;
};

// Answers every real modal box or chooser that opens, in order, from a timer: records what each
// box said and presses the scripted button (OK when the script is empty). Past the deadline any
// modal widget is rejected, so a box that should not be there cannot hang the test.
class Risponditore {
public:
    struct Box {
        std::string titolo, testo;
    };
    std::vector<Box> visti;
    std::deque<std::function<void(QWidget*)>> azioni;
    bool scaduto = false;

    Risponditore() {
        orologio_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { passo(); });
        timer_.start(10);
    }

    static std::function<void(QWidget*)> premi(QMessageBox::StandardButton b) {
        return [b](QWidget* w) { static_cast<QMessageBox*>(w)->button(b)->click(); };
    }

private:
    void passo() {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != ultimo_ && w->isVisible()) {
            ultimo_ = w;
            auto azione = azioni.empty() ? std::function<void(QWidget*)>() : azioni.front();
            if (!azioni.empty()) azioni.pop_front();
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                visti.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
                (azione ? azione : premi(QMessageBox::Ok))(w);
            } else if (azione) {
                azione(w);
            }
            return;
        }
        if (!w) ultimo_ = nullptr;
        if (orologio_.elapsed() > 20000 && w) {
            scaduto = true;
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        }
    }

    QTimer timer_;
    QElapsedTimer orologio_;
    QWidget* ultimo_ = nullptr;
};

const char* const kConferma =
    "Assicurarsi che la stampante sia accesa.\nPremere Invio per iniziare, Esc per annullare.";

class FinestraCups : public ConServerCups {
protected:
    QTemporaryDir app, utente, lavoro;
    Ricevitore* embosser = nullptr;
    Ricevitore* tattile = nullptr;
    std::unique_ptr<Spooler> cups;
    std::unique_ptr<SpoolerContato> spooler;
    IstanzaDoppia istanza;
    std::unique_ptr<QtFormStampa> finestra;
    std::unique_ptr<FormStampa> form;
    fs::path cartellaIniziale = fs::current_path();

    void SetUp() override {
        ConServerCups::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        embosser = &server->aggiungiStampante("Embosser");
        tattile = &server->aggiungiStampante("Tattile");
        server->impostaPredefinita("Embosser");
        cups = creaSpoolerCups();
        spooler = std::make_unique<SpoolerContato>(*cups);
        finestra = std::make_unique<QtFormStampa>();
        form = std::make_unique<FormStampa>(
            *finestra, *spooler, istanza,
            AmbienteApplicazione{app.path().toStdString(), utente.path().toStdString()});
        finestra->collega(*form);
        ASSERT_TRUE(form->Form_Load());
        finestra->show();
        fs::current_path(lavoro.path().toStdString());
    }
    void TearDown() override { fs::current_path(cartellaIniziale); }

    QPushButton* pulsante(const char* nome) { return finestra->findChild<QPushButton*>(nome); }
    // What the summary says was sent, for the table with the default layout sent to
    // `stampante`; and the summary of it printed.
    static std::string tabellaInviata(const std::string& stampante) {
        return "E' stata inviata alla stampante " + stampante +
               " la tabella di caratteri da 32 a 255 in 3 pagine con 3 gruppi.\nE' stata scritta "
               "la stessa tabella nel file " + stampante + ".txt.";
    }
    static std::string riepilogoTabella(const std::string& stampante) {
        return "Stampa conclusa.\n" + tabellaInviata(stampante);
    }
    // The first sentence of a summary whose one job waits in the queue of `stampante`.
    static std::string inAttesa(const std::string& stampante, const std::string& perche) {
        return "Il lavoro è in attesa nella coda della stampante " + stampante +
               ", che non l'ha ancora ricevuto: " + perche + ".";
    }
    // `uri`: the IPP device's, on loopback.
    static std::string rimedioIpp(const std::string& uri) {
        return "Rimedio: creare per questa stampante una coda grezza, senza driver, sul suo stesso "
               "indirizzo IPP (sudo lpadmin -p NOME -E -v " + uri + ", senza -m), che le passa i "
               "dati così come sono; oppure, se la stampante la offre, una coda sulla sua porta "
               "9100 (socket://127.0.0.1:9100).";
    }
    // After a command, however it ended, the window takes keys again: Esc closes it at once.
    void rispondeAncora() {
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        QSignalSpy scaricata(finestra.get(), &QtFormStampa::scaricata);
        QTest::keyClick(finestra->findChild<QComboBox*>("ComboStampanti"), Qt::Key_Escape);
        EXPECT_EQ(scaricata.count(), 1);
    }
    // Sends `file` through "Carica File" with the copies given, the chooser answering at once.
    void caricaFile(const fs::path& file, const char* copie, SelettoreDoppio& selettore) {
        selettore.scelte = {file.string()};
        finestra->impostaSelettore(&selettore);
        scriviIn("txtCopie", copie);
        pulsante("cmdCaricaFile")->click();
    }
    void scriviIn(const char* nome, const QString& testo) {
        if (auto* c = finestra->findChild<QComboBox*>(nome))
            c->setEditText(testo);
        else
            finestra->findChild<QLineEdit*>(nome)->setText(testo);
    }
    fs::path inLavoro(const std::string& nome) const {
        return fs::path(lavoro.path().toStdString()) / nome;
    }

    // A second window over the real backend, started as the program starts it; Form_Load is
    // the test's, to time or to check.
    struct AltraFinestra {
        QtFormStampa finestra;
        FormStampa form;
        AltraFinestra(Spooler& s, Istanza& i, AmbienteApplicazione a) : form(finestra, s, i, std::move(a)) {
            finestra.collega(form);
        }
        QPushButton* pulsante(const char* nome) { return finestra.findChild<QPushButton*>(nome); }
        QComboBox* stampanti() { return finestra.findChild<QComboBox*>("ComboStampanti"); }
    };
    std::unique_ptr<AltraFinestra> altraFinestra() {
        return std::make_unique<AltraFinestra>(
            *cups, istanza, AmbienteApplicazione{app.path().toStdString(), utente.path().toStdString()});
    }
    // A second window shown with the real braille tables, "Italiano, 6 punti" chosen and the
    // page's cells and lines set.
    std::unique_ptr<AltraFinestra> finestraBraille(Braille& braille, const char* caratteri,
                                                   const char* righe) {
        auto altra = altraFinestra();
        altra->form.braille = &braille;
        EXPECT_TRUE(altra->form.Form_Load());
        altra->form.RiempiElencoBraille();
        altra->finestra.show();
        auto* elenco = altra->finestra.findChild<QComboBox*>("ComboBraille");
        EXPECT_NE(elenco, nullptr);
        if (elenco) elenco->setCurrentIndex(elenco->findText("Italiano, 6 punti"));
        altra->finestra.findChild<QLineEdit*>("TxtCaratteri")->setText(caratteri);
        altra->finestra.findChild<QLineEdit*>("TxtRighe")->setText(righe);
        return altra;
    }
};

TEST_F(FinestraCups, TheTableReachesTheChosenEmbosserByteForByte) {
    // Start-up asked once, for the list and the default together.
    EXPECT_EQ(spooler->domande, std::vector<std::string>{"elencoConPredefinita"});
    spooler->domande.clear();
    auto* combo = finestra->findChild<QComboBox*>("ComboStampanti");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Embosser");
    EXPECT_EQ(combo->itemText(1), "Tattile");
    EXPECT_EQ(combo->currentText(), "Embosser");

    scriviIn("ComboStampanti", "Tattile");
    Risponditore risposte;
    pulsante("CmdStampa")->click();

    ASSERT_FALSE(risposte.scaduto);
    ASSERT_EQ(risposte.visti.size(), 2u);
    EXPECT_EQ(risposte.visti[0].titolo, "Avviso");
    EXPECT_EQ(risposte.visti[0].testo, kConferma);
    EXPECT_EQ(risposte.visti[1].titolo, "Riepilogo:");
    EXPECT_EQ(risposte.visti[1].testo,
              "Stampa conclusa.\nE' stata inviata alla stampante Tattile la tabella di caratteri "
              "da 32 a 255 in 3 pagine con 3 gruppi.\nE' stata scritta la stessa tabella nel file "
              "Tattile.txt.");

    // The summary came once the device had the table.
    ASSERT_EQ(server->tuttiILavori().size(), 1u);
    EXPECT_EQ(server->tuttiILavori()[0].stato, "completed");
    EXPECT_EQ(spooler->scritture, 75);
    // The job asked for its own printer and for the start-up one, never for the whole list.
    EXPECT_EQ(spooler->domande, (std::vector<std::string>{"cerca:Tattile", "cerca:Embosser"}));
    ASSERT_TRUE(tattile->attendiLavori(1));
    const std::string ricevuto = tattile->lavori()[0];
    ASSERT_EQ(ricevuto.size(), 1938u);
    EXPECT_EQ(ricevuto.substr(0, 26), std::string("cb  l   cc !l   cd \"l   \r\n"));
    EXPECT_EQ(ricevuto.substr(1922), std::string("bed \xfel  bee \xffl  "));
    EXPECT_THAT(embosser->lavori(), IsEmpty());

    const auto lavori = server->tuttiILavori();
    ASSERT_EQ(lavori.size(), 1u);
    EXPECT_EQ(lavori[0].titolo, "Tabella Braille su Tattile");
    EXPECT_EQ(lavori[0].stampante, "Tattile");

    // The copy shows each code as its character, in UTF-8 that any tool reads: "è" for 232.
    const std::string copia = leggiFile(inLavoro("Tattile.txt"));
    std::string atteso;
    for (char c : ricevuto) atteso += c == '\x0c' ? std::string("\x0c\r\n") : std::string(1, c);
    EXPECT_EQ(copia, PaginaCodici::Predefinita().inUtf8(atteso));
    EXPECT_NE(copia.find("bcb \xC3\xA8l  "), std::string::npos);
    const EsitoProcesso iconv = esegui(Processo{{"/usr/bin/iconv", "-f", "UTF-8", "-t", "UTF-32", "Tattile.txt"},
                                                 lavoro.path().toStdString(), {}, {}});
    EXPECT_EQ(iconv.stato, 0) << iconv.errori;

    EXPECT_EQ(form->Modulo1().stampanteCorrente(), "Embosser");
    // The system's default is the user's, never ours to change.
    EXPECT_EQ(cups->predefinita(), "Embosser");
    rispondeAncora();
}

TEST_F(FinestraCups, CancelAndRefusedValuesLeaveNoJobAndNoFile) {
    scriviIn("ComboStampanti", "Tattile");
    {
        Risponditore risposte;
        risposte.azioni = {Risponditore::premi(QMessageBox::Cancel)};
        pulsante("CmdStampa")->click();
        EXPECT_EQ(risposte.visti.size(), 1u);
    }
    for (const char* caratteri : {"abc", "7.9"}) {
        scriviIn("TxtCaratteri", caratteri);
        Risponditore risposte;
        pulsante("CmdStampa")->click();
        EXPECT_EQ(risposte.visti.size(), 2u) << caratteri;
    }
    EXPECT_THAT(server->tuttiILavori(), IsEmpty());
    EXPECT_TRUE(fs::is_empty(lavoro.path().toStdString()));
    EXPECT_EQ(spooler->scritture, 0);
}

TEST_F(FinestraCups, FaultsAreToldWithoutASummaryAndLeaveNothingHeld) {
    struct Caso {
        const char* nome;
        std::function<void()> prima;
        const char* atteso;
    } casi[] = {
        {"paused queue", [this] { server->sospendi("Tattile"); }, "in pausa"},
        {"rejecting queue", [this] { server->rifiuta("Tattile"); }, "Tattile"},
        {"killed mid-job",
         [this] {
             spooler->dopoScrittura = [this](int n) {
                 if (n == 30) server->uccidi();
             };
         },
         "Tattile"},
        // With the next step: this machine's print service is started.
        {"server down", [this] { server->uccidi(); },
         "Impossibile stampare: il server di stampa non è raggiungibile.\nNon è stato stampato "
         "nulla.\nAvviare il servizio di stampa (sudo systemctl start cups) e riprovare."},
    };
    scriviIn("ComboStampanti", "Tattile");
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        spooler->scritture = 0;
        c.prima();
        Risponditore risposte;
        pulsante("CmdStampa")->click();
        ASSERT_FALSE(risposte.scaduto);
        ASSERT_EQ(risposte.visti.size(), 2u);
        EXPECT_EQ(risposte.visti[1].titolo, "Avviso");
        EXPECT_THAT(risposte.visti[1].testo, HasSubstr(c.atteso));
        spooler->dopoScrittura = nullptr;
        if (server->attivo()) {
            EXPECT_EQ(form->Modulo1().stampanteCorrente(), "Embosser");
        } else {
            // With the server gone no printer list names the start-up printer, so the job's
            // printer stays current, as when that printer has been removed.
            ASSERT_TRUE(server->riavvia());
        }
        EXPECT_THAT(server->lavoriNonCompletati(), IsEmpty());
        server->riprendi("Tattile");
        server->accetta("Tattile");
    }
    EXPECT_FALSE(tattile->attendiLavori(1, std::chrono::milliseconds(300)));
}

TEST_F(FinestraCups, AnUnknownNameGoesToTheCurrentPrinterAndTheSummarySaysSo) {
    scriviIn("ComboStampanti", "tattile");
    Risponditore risposte;
    pulsante("CmdStampa")->click();
    ASSERT_EQ(risposte.visti.size(), 2u);
    EXPECT_THAT(risposte.visti[1].testo, HasSubstr("alla stampante Embosser la tabella"));
    ASSERT_TRUE(embosser->attendiLavori(1));
    EXPECT_EQ(embosser->lavori()[0].size(), 1938u);
    ASSERT_EQ(server->tuttiILavori().size(), 1u);
    EXPECT_EQ(server->tuttiILavori()[0].titolo, "Tabella Braille su ");
    EXPECT_TRUE(fs::exists(inLavoro("tattile.txt")));
}

TEST_F(FinestraCups, AFileChosenInTheRealChooserIsSentOncePerCopy) {
    const fs::path file = inLavoro("indice.brl");
    {
        std::ofstream out(file, std::ios::binary);
        out << std::string("  \x1b@\x00\r\nriga\x0c\r\n\xff", 12);
    }
    scriviIn("ComboStampanti", "Tattile");
    scriviIn("txtCopie", " 2.7 ");
    Risponditore risposte;
    bool eraSelettore = false;
    risposte.azioni = {[&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        eraSelettore = d != nullptr;
        if (!d) return;
        EXPECT_EQ(d->windowTitle(), "Carica File");
        auto* riga = d->findChild<QLineEdit*>("fileNameEdit");
        riga->setText(QString::fromStdString(file.string()));
        QTest::keyClick(riga, Qt::Key_Return);
    }};
    pulsante("cmdCaricaFile")->click();
    ASSERT_FALSE(risposte.scaduto);
    EXPECT_TRUE(eraSelettore);
    ASSERT_EQ(risposte.visti.size(), 2u);
    EXPECT_EQ(risposte.visti[0].testo, kConferma);
    EXPECT_EQ(risposte.visti[1].testo,
              "Caricato il file " + file.string() +
                  "\ne inviato alla stampante Tattile.\nStampate 2 copie.\nNote:\n"
                  "Questo è un file proprietario Index, comprensivo di caratteri di Escape.");
    ASSERT_TRUE(tattile->attendiLavori(2));
    for (const auto& job : tattile->lavori()) EXPECT_EQ(job, std::string("  \x1b@\x00\r\nriga\x0c\r\n\xff", 12));
    EXPECT_EQ(spooler->scritture, 24);
    EXPECT_EQ(form->DefaultPath, lavoro.path().toStdString() + "/");
    EXPECT_EQ(fs::current_path(), fs::path(lavoro.path().toStdString()));
}

TEST_F(FinestraCups, WithTheServerDownTheWindowStillOpensWithAnEmptyPrinterBox) {
    server->uccidi();
    QtFormStampa altra;
    FormStampa altroForm(altra, *spooler, istanza,
                         AmbienteApplicazione{app.path().toStdString(), utente.path().toStdString()});
    ASSERT_TRUE(altroForm.Form_Load());
    auto* combo = altra.findChild<QComboBox*>("ComboStampanti");
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(combo->currentText(), "");
    EXPECT_EQ(altroForm.Modulo1().StampantePredefinita(), "");
    ASSERT_TRUE(server->riavvia());
}

// A print server that takes connections and never answers: the window shows within a few
// seconds, with what it got (nothing); a job says that the server does not answer, within the
// same bound; and the window still answers Esc.
TEST_F(FinestraCups, WithASilentServerTheWindowShowsSoonAndAJobSaysTheServerDoesNotAnswer) {
    using Orologio = std::chrono::steady_clock;
    const auto limite = std::chrono::milliseconds(kAttesaServerMs + 3000);
    ServerMuto muto;
    const auto altra = altraFinestra();
    auto inizio = Orologio::now();
    ASSERT_TRUE(altra->form.Form_Load());
    altra->finestra.show();
    EXPECT_LT(Orologio::now() - inizio, limite);
    EXPECT_EQ(altra->stampanti()->count(), 0);

    for (const char* box : {"", "Embosser"}) {
        SCOPED_TRACE(box);
        altra->stampanti()->setEditText(box);
        Risponditore risposte;
        inizio = Orologio::now();
        altra->pulsante("CmdStampa")->click();
        EXPECT_LT(Orologio::now() - inizio, limite);
        ASSERT_FALSE(risposte.scaduto);
        ASSERT_EQ(risposte.visti.size(), 2u);
        EXPECT_EQ(risposte.visti[1].titolo, "Avviso");
        EXPECT_EQ(risposte.visti[1].testo,
                  "Impossibile stampare: il server di stampa non risponde.\nNon è stato stampato "
                  "nulla.\nSe continua a non rispondere, riavviare il servizio di stampa (sudo "
                  "systemctl restart cups) e riprovare.");
    }
    EXPECT_TRUE(fs::is_empty(lavoro.path().toStdString()));

    QSignalSpy scaricata(&altra->finestra, &QtFormStampa::scaricata);
    inizio = Orologio::now();
    QTest::keyClick(altra->stampanti(), Qt::Key_Escape);
    EXPECT_EQ(scaricata.count(), 1);
    EXPECT_LT(Orologio::now() - inizio, std::chrono::seconds(2));
}

TEST_F(FinestraCups, WithNoPrinterInstalledAJobSaysSo) {
    server->rimuoviStampante("Embosser");
    server->rimuoviStampante("Tattile");
    const auto altra = altraFinestra();
    ASSERT_TRUE(altra->form.Form_Load());
    altra->finestra.show();
    EXPECT_EQ(altra->stampanti()->count(), 0);
    Risponditore risposte;
    altra->pulsante("CmdStampa")->click();
    ASSERT_FALSE(risposte.scaduto);
    ASSERT_EQ(risposte.visti.size(), 2u);
    EXPECT_EQ(risposte.visti[1].titolo, "Avviso");
    EXPECT_EQ(risposte.visti[1].testo,
              "Non è installata nessuna stampante: non è stato stampato nulla.\n"
              "Creare la coda dell'embosser con lpadmin, per esempio: "
              "sudo lpadmin -p Embosser -E -v socket://192.168.1.50:9100");
    EXPECT_THAT(server->tuttiILavori(), IsEmpty());
    EXPECT_TRUE(fs::is_empty(lavoro.path().toStdString()));
}

// A queue that holds jobs for release keeps the table, and the first the user hears is that it
// waits there, and why; released, it prints whole.
TEST_F(FinestraCups, AQueueThatHoldsJobsKeepsTheTableAndItsSummaryOpensWithTheWait) {
    ASSERT_TRUE(server->comando({"lpadmin", "-p", "Tattile", "-o", "job-hold-until-default=indefinite"}));
    scriviIn("ComboStampanti", "Tattile");
    Risponditore risposte;
    EXPECT_EQ(form->CmdStampa_Click(), EsitoComando::InCoda);
    ASSERT_FALSE(risposte.scaduto);
    ASSERT_EQ(risposte.visti.size(), 2u);
    EXPECT_EQ(risposte.visti[1].titolo, "Riepilogo:");
    EXPECT_EQ(risposte.visti[1].testo,
              inAttesa("Tattile", "la coda trattiene i lavori finché qualcuno non li rilascia") +
                  "\n" + tabellaInviata("Tattile"));
    const auto trattenuti = server->lavoriNonCompletati();
    ASSERT_EQ(trattenuti.size(), 1u);
    EXPECT_EQ(trattenuti[0].stato, "held");
    EXPECT_FALSE(tattile->attendiLavori(1, std::chrono::milliseconds(300)));
    ASSERT_TRUE(server->comando({"lp", "-i", std::to_string(trattenuti[0].id), "-H", "resume"}));
    ASSERT_TRUE(tattile->attendiLavori(1));
    EXPECT_EQ(tattile->lavori()[0].size(), 1938u);
}

TEST_F(FinestraCups, AnnullaInTheProgressBoxLeavesWholeCopiesAndNothingHalfSent) {
    const fs::path file = inLavoro("lungo.txt");
    std::string righe;
    for (int i = 0; i < 2000; ++i) righe += "riga " + std::to_string(i) + "\r\n";
    std::ofstream(file, std::ios::binary) << righe;
    std::string atteso;
    for (int i = 0; i < 2000; ++i) atteso += "riga " + std::to_string(i) + "\r\n";
    atteso += "\f";
    SelettoreDoppio selettore;
    selettore.scelte = {file.string()};
    finestra->impostaSelettore(&selettore);
    scriviIn("ComboStampanti", "Tattile");
    scriviIn("txtCopie", "50");
    form->ritardoAvanzamento = std::chrono::milliseconds(0);

    Risponditore risposte;
    bool premuto = false;
    risposte.azioni = {Risponditore::premi(QMessageBox::Ok), [&](QWidget* w) {
                           // "Annulla" in the middle of the third copy's job.
                           auto* t = new QTimer(w);
                           QObject::connect(t, &QTimer::timeout, [&, w] {
                               if (premuto || spooler->scritture < 2 * 2001 + 700) return;
                               premuto = true;
                               w->findChild<QPushButton*>("Annulla")->click();
                           });
                           t->start(5);
                       }};
    pulsante("cmdCaricaFile")->click();
    ASSERT_FALSE(risposte.scaduto);
    ASSERT_TRUE(premuto);
    ASSERT_EQ(risposte.visti.size(), 2u);
    const std::string& detto = risposte.visti[1].testo;
    EXPECT_EQ(risposte.visti[1].titolo, "Avviso");
    const std::string prefisso = "Invio annullato.\nCopie inviate per intero: ";
    ASSERT_EQ(detto.rfind(prefisso, 0), 0u) << detto;
    const int intere = std::stoi(detto.substr(prefisso.size()));
    EXPECT_GE(intere, 2);
    EXPECT_LT(intere, 50);
    EXPECT_NE(detto.find(" di 50."), std::string::npos) << detto;

    ASSERT_TRUE(tattile->attendiLavori(static_cast<std::size_t>(intere)));
    EXPECT_FALSE(tattile->attendiLavori(static_cast<std::size_t>(intere) + 1, std::chrono::milliseconds(500)))
        << "the withdrawn copy reached the embosser";
    for (const auto& job : tattile->lavori()) EXPECT_EQ(job, atteso);
    EXPECT_THAT(server->lavoriNonCompletati(), IsEmpty());
    EXPECT_EQ(form->Modulo1().stampanteCorrente(), "Embosser");
}

// A network embosser switched off, and one that takes the connection and never reads: the
// summary opens with why the job waits, then says what was sent; the job stays queued, and prints
// once the embosser is on.
TEST_F(FinestraCups, AJobTheDeviceDoesNotTakeOpensItsSummaryWithWhereAndWhyItWaits) {
    DispositivoSordo sordo;
    const int spenta = portaSenzaAscolto();
    struct Caso {
        std::string nome;
        int porta;
        std::string perche;
    } casi[] = {
        {"Spenta", spenta, "la stampante non è raggiungibile (forse è spenta o scollegata)"},
        {"Sorda", sordo.porta(), "la stampante non ha ancora confermato di aver ricevuto tutti i dati"},
    };
    // The outcome is known well before the real bound, which is tried once, below.
    form->Modulo1().attesaConsegna = std::chrono::milliseconds(1500);
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        server->aggiungiCoda(c.nome, "socket://127.0.0.1:" + std::to_string(c.porta));
        scriviIn("ComboStampanti", QString::fromStdString(c.nome));
        Risponditore risposte;
        EXPECT_EQ(form->CmdStampa_Click(), EsitoComando::InCoda);
        ASSERT_FALSE(risposte.scaduto);
        ASSERT_EQ(risposte.visti.size(), 2u);
        EXPECT_EQ(risposte.visti[1].titolo, "Riepilogo:");
        EXPECT_EQ(risposte.visti[1].testo, inAttesa(c.nome, c.perche) + "\n" + tabellaInviata(c.nome));
        bool inCoda = false;
        for (const auto& l : server->lavoriNonCompletati()) inCoda = inCoda || l.stampante == c.nome;
        EXPECT_TRUE(inCoda) << "a job that waits is never withdrawn";
    }
    // Switched on, the embosser gets the table that waited for it (CUPS tries again every few
    // seconds).
    Ricevitore acceso(spenta);
    ASSERT_TRUE(acceso.attendiLavori(1, std::chrono::seconds(60))) << server->registro();
    EXPECT_EQ(acceso.lavori()[0].size(), 1938u);
    rispondeAncora();
}

// An IPP embosser that does not list the raw format refuses the document, and CUPS counts the
// job completed all the same: the user hears that nothing arrived, with the remedy, not that it
// was printed. The device then stays busy with the job it refused the document of: the next
// table waits in the queue, and the user hears that the printer is busy, not the device's "Idle.".
TEST_F(FinestraCups, ADocumentTheIppDeviceRefusesIsToldWithTheRemedyAndTheNextJobWaitsForTheBusyDevice) {
    VELMARIN_STAMPANTE_IPP(perTabella, "application/pdf,image/pwg-raster");
    VELMARIN_STAMPANTE_IPP(perFile, "application/pdf,image/pwg-raster");
    server->aggiungiCoda("SenzaRaw", perTabella.uri());
    server->aggiungiCoda("AncheSenzaRaw", perFile.uri());
    scriviIn("ComboStampanti", "SenzaRaw");
    auto per = [&](const char* coda) {
        return "Il lavoro di stampa non è arrivato alla stampante " + std::string(coda) +
               ": la stampante ha rifiutato il documento.\n" +
               rimedioIpp(std::string(coda) == "SenzaRaw" ? perTabella.uri() : perFile.uri());
    };
    {
        Risponditore risposte;
        EXPECT_EQ(form->CmdStampa_Click(), EsitoComando::ErroreStampa);
        ASSERT_FALSE(risposte.scaduto);
        ASSERT_EQ(risposte.visti.size(), 2u);
        EXPECT_EQ(risposte.visti[1].titolo, "Avviso");
        EXPECT_EQ(risposte.visti[1].testo, per("SenzaRaw"));
    }
    {
        // The server's words for the busy device ("The printer is in use.") are there for a
        // moment only, when the device refuses the job, and the device's own "Idle." follows
        // them: when no look met them, the reason is what the state says.
        Risponditore risposte;
        EXPECT_EQ(form->CmdStampa_Click(), EsitoComando::InCoda);
        ASSERT_FALSE(risposte.scaduto);
        ASSERT_EQ(risposte.visti.size(), 2u);
        EXPECT_EQ(risposte.visti[1].titolo, "Riepilogo:");
        EXPECT_THAT(risposte.visti[1].testo,
                    ::testing::AnyOf(
                        inAttesa("SenzaRaw", "la stampante è occupata con un altro lavoro") + "\n" +
                            tabellaInviata("SenzaRaw"),
                        inAttesa("SenzaRaw",
                                 "il server di stampa sta ancora cercando di consegnare i dati") +
                            "\n" + tabellaInviata("SenzaRaw")));
    }
    const fs::path file = inLavoro("indice.brl");
    std::ofstream(file, std::ios::binary) << "\x1b@riga\x0c";
    scriviIn("ComboStampanti", "AncheSenzaRaw");
    SelettoreDoppio selettore;
    Risponditore risposte;
    caricaFile(file, "1", selettore);
    ASSERT_FALSE(risposte.scaduto);
    ASSERT_EQ(risposte.visti.size(), 2u);
    EXPECT_EQ(risposte.visti[1].titolo, "Avviso");
    EXPECT_EQ(risposte.visti[1].testo, per("AncheSenzaRaw"));
    EXPECT_TRUE(perTabella.documenti(0).empty());
    EXPECT_TRUE(perFile.documenti(0).empty());
    rispondeAncora();
}

// A device that fails, on a queue whose error policy stops the printer: the server stops the
// queue with the table in it. The user hears that the printer stopped because of an error, in
// the device's words, and how to start it again; the next table, on the stopped queue, is told
// the same and withdrawn. Started again with the device on, the first table prints.
TEST_F(FinestraCups, AQueueTheServerStopsAfterADeviceErrorSaysSoAndHowToStartItAgain) {
    const int porta = portaSenzaAscolto();
    server->aggiungiCodaCheSiFerma("Guasta", porta);
    scriviIn("ComboStampanti", "Guasta");
    form->Modulo1().attesaConsegna = std::chrono::seconds(20);
    const std::string come = "il comando cupsenable Guasta o le impostazioni della stampante";
    {
        Risponditore risposte;
        EXPECT_EQ(form->CmdStampa_Click(), EsitoComando::ErroreStampa);
        ASSERT_FALSE(risposte.scaduto);
        ASSERT_EQ(risposte.visti.size(), 2u);
        EXPECT_EQ(risposte.visti[1].titolo, "Avviso");
        EXPECT_EQ(risposte.visti[1].testo,
                  "Il lavoro di stampa è fermo nella coda della stampante Guasta: la stampante si è "
                  "fermata per un errore (la stampante non risponde).\nResta nella coda e sarà "
                  "stampato quando la coda ripartirà (per farla ripartire: " + come + ").");
    }
    {
        Risponditore risposte;
        EXPECT_EQ(form->CmdStampa_Click(), EsitoComando::ErroreStampa);
        ASSERT_EQ(risposte.visti.size(), 2u);
        EXPECT_EQ(risposte.visti[1].testo,
                  "La stampante Guasta si è fermata per un errore (la stampante non risponde): il "
                  "lavoro è stato annullato e non è stato stampato nulla.\nRiattivare la coda e "
                  "riprovare (per farla ripartire: " + come + ").");
    }
    ASSERT_EQ(server->lavoriNonCompletati().size(), 1u) << "the first table stays, the second goes";
    Ricevitore acceso(porta);
    server->riprendi("Guasta");
    ASSERT_TRUE(acceso.attendiLavori(1, std::chrono::seconds(30))) << server->registro();
    EXPECT_EQ(acceso.lavori()[0].size(), 1938u);
    rispondeAncora();
}

// IPP embossers, as a raw queue and as a driverless one (-m everywhere), for each set of document
// formats the device lists: the table arrives byte for byte, and is summarised as printed, only
// where the server hands the device the raw format. A driverless queue with a driver sends raw
// jobs as application/octet-stream whatever format the job names; a device that lists no
// document format of its own beyond the raw ones gets no driver, and its queue stays raw.
TEST_F(FinestraCups, IppQueuesCarryTheBytesWhereTheDeviceGetsTheRawFormatAndSayWhyNotElsewhere) {
    struct Caso {
        const char* formati;
        const char* modello;
        bool arriva;
    } casi[] = {
        {"application/vnd.cups-raw", "", true},
        {"application/vnd.cups-raw", "everywhere", true},
        {"application/octet-stream", "", false},
        {"application/octet-stream", "everywhere", false},
        {"application/vnd.cups-raw,application/octet-stream", "", true},
        {"application/vnd.cups-raw,application/octet-stream", "everywhere", true},
        {"application/vnd.cups-raw,application/pdf,image/pwg-raster", "", true},
        {"application/vnd.cups-raw,application/pdf,image/pwg-raster", "everywhere", false},
    };
    const std::string tabella = ImpaginaTabella(29, 27).flussoStampante();
    int n = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.formati) + " " + c.modello);
        // A device of its own for each: one that refused a document stays busy with it.
        VELMARIN_STAMPANTE_IPP(ipp, c.formati);
        const std::string coda = "Ipp" + std::to_string(++n);
        server->aggiungiCoda(coda, ipp.uri(), c.modello);
        scriviIn("ComboStampanti", QString::fromStdString(coda));
        Risponditore risposte;
        EXPECT_EQ(form->CmdStampa_Click(), c.arriva ? EsitoComando::Riuscito : EsitoComando::ErroreStampa);
        ASSERT_FALSE(risposte.scaduto);
        ASSERT_EQ(risposte.visti.size(), 2u);
        if (c.arriva) {
            EXPECT_EQ(risposte.visti[1].testo, riepilogoTabella(coda));
            const auto documenti = ipp.documenti(1);
            ASSERT_EQ(documenti.size(), 1u);
            EXPECT_TRUE(documenti[0] == tabella) << "the device received another table";
        } else {
            EXPECT_EQ(risposte.visti[1].testo,
                      "Il lavoro di stampa non è arrivato alla stampante " + coda +
                          ": la stampante ha rifiutato il documento.\n" + rimedioIpp(ipp.uri()));
            EXPECT_TRUE(ipp.documenti(0).empty());
        }
    }
    rispondeAncora();
}

// An IPP embosser that lists the raw format, as a raw queue and as a driverless one: both kinds of
// file arrive byte for byte too, and their summaries are those of any printer.
TEST_F(FinestraCups, IppQueuesRawAndDriverlessCarryFilesByteForByte) {
    VELMARIN_STAMPANTE_IPP(ipp, "application/vnd.cups-raw,application/octet-stream");
    server->aggiungiCoda("IppRaw", ipp.uri());
    server->aggiungiCoda("IppEverywhere", ipp.uri(), "everywhere");
    const fs::path grezzo = inLavoro("indice.brl");
    const std::string byte("\x1b@\x00riga \r\n\xff\x0c", 11);
    std::ofstream(grezzo, std::ios::binary) << byte;
    const fs::path testo = inLavoro("testo.txt");
    std::ofstream(testo, std::ios::binary) << "A  \r\n\r\nB";
    SelettoreDoppio selettore;
    for (const std::string coda : {"IppRaw", "IppEverywhere"}) {
        SCOPED_TRACE(coda);
        scriviIn("ComboStampanti", QString::fromStdString(coda));
        const std::string caricato = "\ne inviato alla stampante " + coda + ".\nStampate 1 copie.";
        Risponditore risposte;
        caricaFile(grezzo, "1", selettore);
        caricaFile(testo, "1", selettore);
        ASSERT_FALSE(risposte.scaduto);
        ASSERT_EQ(risposte.visti.size(), 4u);
        EXPECT_EQ(risposte.visti[1].testo, "Caricato il file " + grezzo.string() + caricato +
                                               "\nNote:\nQuesto è un file proprietario Index, "
                                               "comprensivo di caratteri di Escape.");
        EXPECT_EQ(risposte.visti[3].testo, "Caricato il file " + testo.string() + caricato);
    }
    const auto documenti = ipp.documenti(4);
    ASSERT_EQ(documenti.size(), 4u);
    for (std::size_t coda = 0; coda < 2; ++coda) {
        EXPECT_EQ(documenti[2 * coda], byte);
        EXPECT_EQ(documenti[2 * coda + 1], "A\r\n \r\nB\r\n\f");
    }
    rispondeAncora();
}

// The real bound, once: the wait lasts it, in the progress box, which says that Annulla stops only
// the waiting; and Annulla does so at once, leaving the job in its queue.
TEST_F(FinestraCups, TheWaitLastsItsBoundInTheBoxAndAnnullaEndsItWithoutWithdrawingTheJob) {
    using Orologio = std::chrono::steady_clock;
    ASSERT_EQ(form->Modulo1().attesaConsegna, kAttesaConsegna);
    DispositivoSordo sordo;
    server->aggiungiCoda("Sorda", "socket://127.0.0.1:" + std::to_string(sordo.porta()));
    scriviIn("ComboStampanti", "Sorda");
    const std::string attende =
        inAttesa("Sorda", "la stampante non ha ancora confermato di aver ricevuto tutti i dati") +
        "\n" + tabellaInviata("Sorda");
    {
        Risponditore risposte;
        std::string detto;
        bool barraSenzaFine = false;
        risposte.azioni = {Risponditore::premi(QMessageBox::Ok), [&](QWidget* w) {
                               detto = w->findChild<QLabel*>("TestoAvanzamento")->text().toStdString();
                               barraSenzaFine = w->findChild<QProgressBar*>()->maximum() == 0;
                           }};
        const auto inizio = Orologio::now();
        pulsante("CmdStampa")->click();
        const auto durata = Orologio::now() - inizio;
        EXPECT_GE(durata, kAttesaConsegna);
        EXPECT_LT(durata, kAttesaConsegna + std::chrono::seconds(3));
        EXPECT_EQ(detto, "In attesa che la stampante Sorda confermi di aver ricevuto il lavoro. "
                         "Annulla smette di attendere: il lavoro resta in coda.");
        EXPECT_TRUE(barraSenzaFine);
        ASSERT_EQ(risposte.visti.size(), 2u);
        EXPECT_EQ(risposte.visti[1].testo, attende);
    }
    {
        Risponditore risposte;
        risposte.azioni = {Risponditore::premi(QMessageBox::Ok), [](QWidget* w) {
                               w->findChild<QPushButton*>("Annulla")->click();
                           }};
        const auto inizio = Orologio::now();
        pulsante("CmdStampa")->click();
        EXPECT_LT(Orologio::now() - inizio, kAttesaConsegna - std::chrono::seconds(1));
        ASSERT_EQ(risposte.visti.size(), 2u);
        EXPECT_EQ(risposte.visti[1].testo, attende);
    }
    EXPECT_EQ(server->lavoriNonCompletati().size(), 2u) << "stopping the wait withdrew a job";
    rispondeAncora();
}

TEST_F(FinestraCups, ATextFileTranslatedInTheWindowReachesTheEmbosserInItsCode) {
    BrailleLouis braille;
    const auto altra = finestraBraille(braille, "12", "2");
    const fs::path file = inLavoro("lettera.txt");
    std::ofstream(file, std::ios::binary) << "precipitevolissimevolmente e poi\nsì ☃\n";
    SelettoreDoppio selettore;
    selettore.scelte = {file.string()};
    altra->finestra.impostaSelettore(&selettore);
    Risponditore risposte;
    altra->pulsante("cmdCaricaFile")->click();
    ASSERT_FALSE(risposte.scaduto);
    ASSERT_EQ(risposte.visti.size(), 3u);
    EXPECT_EQ(risposte.visti[1].testo,
              "Caricato il file " + file.string() + "\ne inviato alla stampante Embosser.\n"
              "Stampate 1 copie.\nTradotto in braille con la tabella Italiano, 6 punti (it.tbl), "
              "codice dell'embosser en-us-brf.dis: 4 pagine per copia (numero di pagina in alto, "
              "dal 1; 1 riga di testo per pagina e una per il numero).");
    EXPECT_EQ(risposte.visti[2].titolo, "Avviso");
    EXPECT_THAT(risposte.visti[2].testo, HasSubstr("«☃» (U+2603)"));
    ASSERT_TRUE(embosser->attendiLavori(1));
    EXPECT_EQ(embosser->lavori()[0], "          #A\r\nPRECIPITEVO-\r\n\f          #B\r\nLISSIMEVOL-\r\n\f"
                                     "          #C\r\nMENTE E POI\r\n\f          #D\r\nS/\r\n\f");
}

TEST_F(FinestraCups, ADocumentChosenInTheWindowReachesTheEmbosserAsItsBraille) {
    BrailleLouis braille;
    const auto altra = finestraBraille(braille, "20", "3");
    // The layout of the document's blocks, on pages without a number line.
    auto* numeri = altra->finestra.findChild<QComboBox*>("ComboNumeriPagina");
    ASSERT_NE(numeri, nullptr);
    numeri->setCurrentIndex(numeri->findText("Nessuno"));
    altra->finestra.findChild<QCheckBox*>("ChkPagineStampa")->setChecked(false);
    const fs::path file = inLavoro("lettera.txt");  // its name says nothing: its content does
    std::ofstream(file, std::ios::binary)
        << test::ScriviZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                            {"content.xml",
                             "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
                             "<text:h text:outline-level=\"1\">Gita</text:h><text:p>Domani.</text:p>"
                             "</office:text></office:body></office:document-content>"}});
    SelettoreDoppio selettore;
    selettore.scelte = {file.string()};
    altra->finestra.impostaSelettore(&selettore);
    Risponditore risposte;
    altra->pulsante("cmdCaricaFile")->click();
    ASSERT_FALSE(risposte.scaduto);
    ASSERT_EQ(risposte.visti.size(), 2u);
    EXPECT_EQ(risposte.visti[1].testo,
              "Caricato il file " + file.string() + "\ne inviato alla stampante Embosser.\n"
              "Stampate 1 copie.\nLetto come documento OpenDocument e tradotto in braille con la "
              "tabella Italiano, 6 punti (it.tbl), codice dell'embosser en-us-brf.dis: 1 pagina "
              "per copia.");
    ASSERT_TRUE(embosser->attendiLavori(1));
    EXPECT_EQ(embosser->lavori()[0], "       .GITA\r\n\r\n  .DOMANI4\r\n\f");
}

TEST_F(FinestraCups, AUnicodeFileChosenInTheWindowReachesTheEmbosserInItsCodePage) {
    const fs::path file = inLavoro("lettera.txt");
    std::ofstream(file, std::ios::binary) << "Caff\xC3\xA8 \xE2\x86\x92 ore 10\n";
    SelettoreDoppio selettore;
    Risponditore risposte;
    caricaFile(file, "1", selettore);
    ASSERT_FALSE(risposte.scaduto);
    ASSERT_TRUE(embosser->attendiLavori(1));
    EXPECT_EQ(embosser->lavori()[0], "Caff\xE8 ? ore 10\r\n\x0c");
    ASSERT_EQ(risposte.visti.size(), 3u);
    EXPECT_EQ(risposte.visti[1].titolo, "Riepilogo:");
    EXPECT_EQ(risposte.visti[2].titolo, "Avviso");
    EXPECT_EQ(risposte.visti[2].testo,
              "Il file " + file.string() + " contiene 1 carattere senza un codice nella code page "
              "1252 dell'embosser: è stato inviato come \"?\".\nCarattere: \xE2\x86\x92 (U+2192).");
    rispondeAncora();
}

TEST_F(FinestraCups, CancelInTheChooserSendsNothing) {
    Risponditore risposte;
    risposte.azioni = {[](QWidget* w) {
        if (auto* d = qobject_cast<QFileDialog*>(w)) d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    }};
    pulsante("cmdCaricaFile")->click();
    EXPECT_FALSE(risposte.scaduto);
    EXPECT_THAT(risposte.visti, IsEmpty());
    EXPECT_THAT(server->tuttiILavori(), IsEmpty());
    EXPECT_EQ(fs::current_path(), fs::path(lavoro.path().toStdString()));
}

// "velmarin FILE...", as a file manager's "Open with" starts it: the window opens and each file
// goes straight to the confirmation, as if chosen in "Carica File", with the printer shown.
TEST_F(FinestraCups, FilesGivenAtStartGoStraightToTheConfirmationAsIfChosenInCaricaFile) {
    std::ofstream(inLavoro("lettera.txt"), std::ios::binary) << "Cara  \nAnna\n";
    fs::create_directory(inLavoro("altra"));
    const fs::path secondo = inLavoro("altra") / "indice.brf";
    std::ofstream(secondo, std::ios::binary) << "\x1b@riga";
    const auto altra = altraFinestra();
    ASSERT_TRUE(altra->form.Form_Load());

    Risponditore risposte;
    QString mostrata, copie;
    bool visibile = false;
    risposte.azioni = {[&](QWidget* w) {
                           mostrata = altra->stampanti()->currentText();
                           copie = altra->finestra.findChild<QLineEdit*>("txtCopie")->text();
                           visibile = altra->finestra.isVisible();
                           Risponditore::premi(QMessageBox::Ok)(w);
                       },
                       Risponditore::premi(QMessageBox::Ok),
                       Risponditore::premi(QMessageBox::Cancel)};
    // The first one relative, as typed in a terminal: taken from the current folder.
    mostraFinestra(altra->finestra, altra->form, {"lettera.txt", secondo.string()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return risposte.visti.size() == 3; }, 20000));
    ASSERT_FALSE(risposte.scaduto);

    EXPECT_TRUE(visibile) << "the window is on the screen before the confirmation";
    EXPECT_EQ(mostrata, "Embosser");
    EXPECT_EQ(copie, "1");
    EXPECT_EQ(risposte.visti[0].testo, kConferma);
    EXPECT_EQ(risposte.visti[1].testo, "Caricato il file " + inLavoro("lettera.txt").string() +
                                           "\ne inviato alla stampante Embosser.\nStampate 1 copie.");
    EXPECT_EQ(risposte.visti[2].testo, kConferma);  // the second file's, answered Cancel
    ASSERT_TRUE(embosser->attendiLavori(1));
    EXPECT_EQ(embosser->lavori()[0], "Cara\r\nAnna\r\n\f");
    EXPECT_FALSE(embosser->attendiLavori(2, std::chrono::milliseconds(300)));
    // Only the file that went out was remembered; the window stays for more.
    EXPECT_EQ(altra->form.DefaultPath, lavoro.path().toStdString() + "/");
    EXPECT_TRUE(altra->finestra.isVisible());
}

// The command line against the same server: each command, its bytes compared with what the
// buttons send for the same values, its exit statuses, its terminal and Ctrl+C.
class RigaDiComandoCups : public FinestraCups {
protected:
    QTemporaryDir riga, config;

    void SetUp() override {
        FinestraCups::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The program reads the user's settings from $XDG_CONFIG_HOME/Velmarin: the window's.
        fs::create_directory_symlink(utente.path().toStdString(),
                                     fs::path(config.path().toStdString()) / "Velmarin");
    }
    fs::path inRiga(const std::string& nome) const {
        return fs::path(riga.path().toStdString()) / nome;
    }
    Processo processo(std::vector<std::string> argomenti, std::string ingresso = {}) const {
        argomenti.insert(argomenti.begin(), VELMARIN_PROGRAMMA);
        return {argomenti, riga.path().toStdString(),
                {{"XDG_CONFIG_HOME", config.path().toStdString()}, {"DISPLAY", ""},
                 {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
                std::move(ingresso)};
    }
    EsitoProcesso programma(std::vector<std::string> argomenti, std::string ingresso = {}) const {
        return esegui(processo(std::move(argomenti), std::move(ingresso)));
    }
    // What a box said, as the terminal writes it.
    static std::string comeRighe(const std::string& testo) { return testo + "\n"; }
    static void scrivi(const fs::path& p, const std::string& byte) {
        std::ofstream(p, std::ios::binary) << byte;
    }
    // Every line on standard error starts with the program's name, so that grep finds it whole.
    static void ogniRigaColNome(const std::string& errori) {
        std::istringstream righe(errori);
        for (std::string riga; std::getline(righe, riga);)
            EXPECT_EQ(riga.rfind("velmarin: ", 0), 0u) << riga;
    }
};

TEST_F(RigaDiComandoCups, TabellaSendsWhatTheButtonSendsForTheSameValues) {
    const EsitoProcesso e = programma(
        {"tabella", "--stampante", "Tattile", "--caratteri", "40", "--righe", "10", "--si"});
    ASSERT_EQ(e.stato, 0) << e.errori;
    EXPECT_EQ(e.errori, "");
    ASSERT_TRUE(tattile->attendiLavori(1));

    scriviIn("ComboStampanti", "Tattile");
    scriviIn("TxtCaratteri", "40");
    scriviIn("TxtRighe", "10");
    Risponditore risposte;
    pulsante("CmdStampa")->click();
    ASSERT_EQ(risposte.visti.size(), 2u);
    ASSERT_TRUE(tattile->attendiLavori(2));

    const auto lavori = tattile->lavori();
    EXPECT_EQ(lavori[0], lavori[1]);
    EXPECT_NE(lavori[0].size(), 1938u) << "the values given, not the defaults";
    EXPECT_EQ(e.uscita, comeRighe(risposte.visti[1].testo));
    EXPECT_EQ(leggiFile(inRiga("Tattile.txt")), leggiFile(inLavoro("Tattile.txt")));
    const auto titoli = server->tuttiILavori();
    ASSERT_EQ(titoli.size(), 2u);
    EXPECT_EQ(titoli[0].titolo, titoli[1].titolo);
    EXPECT_THAT(embosser->lavori(), IsEmpty());
}

TEST_F(RigaDiComandoCups, DefaultsComeFromTheWindowsSettingsFileWhichStaysUntouched) {
    const fs::path ini = fs::path(utente.path().toStdString()) / "Velmarin.ini";
    const std::string impostazioni = "DefaultPath=/dove/\r\nRighe=5\r\nCaratteri=16\r\n";
    scrivi(ini, impostazioni);
    const auto scritto = fs::last_write_time(ini);

    const EsitoProcesso e = programma({"tabella", "--si"});
    ASSERT_EQ(e.stato, 0) << e.errori;
    ASSERT_TRUE(embosser->attendiLavori(1));

    const auto altra = altraFinestra();
    ASSERT_TRUE(altra->form.Form_Load());
    altra->finestra.show();
    Risponditore risposte;
    altra->pulsante("CmdStampa")->click();
    ASSERT_EQ(risposte.visti.size(), 2u);
    ASSERT_TRUE(embosser->attendiLavori(2));
    EXPECT_EQ(embosser->lavori()[0], embosser->lavori()[1]);
    EXPECT_NE(embosser->lavori()[0].size(), 1938u) << "the settings' values, not the defaults";
    EXPECT_EQ(e.uscita, comeRighe(risposte.visti[1].testo));

    EXPECT_EQ(leggiFile(ini), impostazioni);
    EXPECT_EQ(fs::last_write_time(ini), scritto);
    EXPECT_FALSE(fs::exists(fs::path(VELMARIN_PROGRAMMA).parent_path() / "Velmarin.ini"));
}

TEST_F(RigaDiComandoCups, InviaSendsEachFileAsCaricaFileDoesWithOneSummaryEach) {
    const std::string testo = "uno  \ndue\r\n\r\n  tre \x0c\r\nquattro";
    const std::string raw("  \x1b@\x00riga\r\n\x0c\xff", 13);
    scrivi(inRiga("testo.txt"), testo);
    scrivi(inRiga("lavoro.prn"), raw);

    const EsitoProcesso e = programma(
        {"invia", "testo.txt", "lavoro.prn", "--copie", "2", "--stampante", "Tattile", "--si"});
    ASSERT_EQ(e.stato, 0) << e.errori;
    EXPECT_EQ(e.errori, "");
    ASSERT_TRUE(tattile->attendiLavori(4));

    SelettoreDoppio selettore;
    selettore.scelte = {inRiga("testo.txt").string(), inRiga("lavoro.prn").string()};
    finestra->impostaSelettore(&selettore);
    scriviIn("ComboStampanti", "Tattile");
    scriviIn("txtCopie", "2");
    std::string riepiloghi;
    for (int i = 0; i < 2; ++i) {
        Risponditore risposte;
        pulsante("cmdCaricaFile")->click();
        ASSERT_EQ(risposte.visti.size(), 2u);
        EXPECT_EQ(risposte.visti[1].titolo, "Riepilogo:");
        riepiloghi += comeRighe(risposte.visti[1].testo);
    }
    ASSERT_TRUE(tattile->attendiLavori(8));
    const auto lavori = tattile->lavori();
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(lavori[i], lavori[i + 4]) << i;
    EXPECT_NE(lavori[0], testo) << "the text file went out as lines";
    EXPECT_EQ(lavori[2], raw);
    EXPECT_EQ(e.uscita, riepiloghi);
}

TEST_F(RigaDiComandoCups, InviaAndTraduciTranslateAsTheWindowDoesWithTheSameMessages) {
    scrivi(inRiga("testo.txt"), "Perché la città è così bella?\r\nIl 25 aprile ☃.\r\nFine.");
    const std::vector<std::string> numeri = {"--numeri-pagina", "basso", "--prima-pagina", "9",
                                             "--fronte-retro"};
    auto con = [](std::vector<std::string> a, const std::vector<std::string>& altri) {
        a.insert(a.end(), altri.begin(), altri.end());
        return a;
    };
    const EsitoProcesso e = programma(con({"invia", "testo.txt", "--braille", "Italiano, 6 punti",
                                           "--caratteri", "20", "--righe", "3", "--si"},
                                          numeri));
    ASSERT_EQ(e.stato, 0) << e.errori;
    EXPECT_THAT(e.uscita, HasSubstr("Tradotto in braille con la tabella Italiano, 6 punti"));
    EXPECT_THAT(e.errori, HasSubstr("velmarin: Nella traduzione in braille è stato tralasciato 1 "
                                    "carattere"));
    ASSERT_TRUE(embosser->attendiLavori(1));
    // Page 9 at the bottom right of the front; the back unnumbered, with its 2 lines of text.
    const std::string brf = ".PERCH= LA CITT( !\r\nCOS/ BELLA5\r\n                  #I\r\n\f"
                            ".IL #BE APRILE 4\r\n.FINE4\r\n\f";
    EXPECT_EQ(embosser->lavori()[0], brf);

    // traduci always writes a table's braille: no translation is refused, nothing written.
    const EsitoProcesso nessuna =
        programma({"traduci", "testo.txt", "--braille", "Nessuna traduzione", "-o", "nessuna.brf"});
    EXPECT_EQ(nessuna.stato, 3) << nessuna.errori;
    EXPECT_THAT(nessuna.errori, HasSubstr("\"Nessuna traduzione\" non è una tabella"));
    EXPECT_FALSE(fs::exists(inRiga("nessuna.brf")));

    // The same braille written to a file, and as Unicode braille.
    const EsitoProcesso t = programma(con({"traduci", "testo.txt", "--braille",
                                           "language:it dots:6", "--caratteri", "20", "--righe",
                                           "3"},
                                          numeri));
    ASSERT_EQ(t.stato, 0) << t.errori;
    EXPECT_EQ(leggiFile(inRiga("testo.brf")), brf);
    EXPECT_EQ(t.uscita, "Tradotto il file " + inRiga("testo.txt").string() + "\nnel file " +
                            inRiga("testo.brf").string() + " con la tabella Italiano, 6 punti "
                            "(it.tbl), codice dell'embosser en-us-brf.dis: 2 pagine (numero di "
                            "pagina in basso, dal 9; 2 righe di testo per pagina e una per il "
                            "numero; fronte e retro).\n");

    // The window, with the same choices in its controls, sends the same bytes.
    {
        BrailleLouis braille;
        const auto altra = finestraBraille(braille, "20", "3");
        auto* dove = altra->finestra.findChild<QComboBox*>("ComboNumeriPagina");
        dove->setCurrentIndex(dove->findText("In basso"));
        altra->finestra.findChild<QLineEdit*>("TxtPrimaPagina")->setText("9");
        altra->finestra.findChild<QCheckBox*>("ChkFronteRetro")->setChecked(true);
        SelettoreDoppio selettore;
        selettore.scelte = {inRiga("testo.txt").string()};
        altra->finestra.impostaSelettore(&selettore);
        Risponditore risposte;
        altra->pulsante("cmdCaricaFile")->click();
        ASSERT_FALSE(risposte.scaduto);
        ASSERT_TRUE(embosser->attendiLavori(2));
        EXPECT_EQ(embosser->lavori()[1], brf);
    }

    // By default the number at the top right: 18 blank cells and the number sign's.
    std::string primaRiga;
    for (int i = 0; i < 18; ++i) primaRiga += "⠀";
    ASSERT_EQ(programma({"traduci", "testo.txt", "--unicode", "-o", "anteprima.txt", "--caratteri",
                         "20", "--righe", "3"})
                  .stato,
              0);
    EXPECT_THAT(leggiFile(inRiga("anteprima.txt")),
                ::testing::StartsWith(primaRiga + "⠼⠁\r\n⠨⠏⠑⠗⠉⠓⠿⠀⠇⠁⠀⠉⠊⠞⠞⠷⠀⠮\r\n"));

    struct Caso {
        std::vector<std::string> argomenti;
        int stato;
        const char* negliErrori;
    } casi[] = {
        {{"invia", "testo.txt", "--braille", "Klingon", "--si"}, 3,
         "non c'è una tabella braille \"Klingon\""},
        {{"invia", "testo.txt", "--braille", "Italiano, 6 punti", "--caratteri", "9", "--si"}, 3,
         "almeno 10 e al massimo 200"},
        {{"invia", "testo.txt", "--braille", "Italiano informatico, 8 punti", "--codice-braille",
          "en-us-brf.dis", "--si"},
         3, "serve un codice a 8 punti"},
        {{"traduci", "manca.txt"}, 5, "manca.txt"},
        {{"traduci", "testo.txt", "-o", "/nessuna/cartella/x.brf"}, 5, "/nessuna/cartella/x.brf"},
        {{"tabelle-braille", "--si"}, 2, "opzione non prevista"},
        {{"traduci", "testo.txt", "--numeri-pagina", "destra"}, 2, "--numeri-pagina"},
        {{"traduci", "testo.txt", "--prima-pagina", "0"}, 3,
         "Il numero della prima pagina deve essere un numero intero da 1 a 999999999."},
        {{"traduci", "testo.txt", "--righe", "1"}, 3, "devono essere almeno 2"},
    };
    for (const Caso& c : casi) {
        std::string riga;
        for (const auto& a : c.argomenti) riga += a + " ";
        SCOPED_TRACE(riga);
        const EsitoProcesso r = programma(c.argomenti);
        EXPECT_EQ(r.stato, c.stato) << r.errori;
        EXPECT_THAT(r.errori, HasSubstr(c.negliErrori));
    }
    EXPECT_FALSE(embosser->attendiLavori(3, std::chrono::milliseconds(200)));

    // The settings file's choices hold for the command line too, and an option stands before them.
    const fs::path ini = fs::path(utente.path().toStdString()) / "Velmarin.ini";
    scrivi(ini, "NumeriPagina=no\r\nFronteRetro=si\r\n");
    const std::string unaPagina = ".PERCH= LA CITT( !\r\nCOS/ BELLA5\r\n.IL #BE APRILE 4\r\n.FINE4\r\n\f";
    ASSERT_EQ(programma({"traduci", "testo.txt", "-o", "impostato.brf", "--caratteri", "20",
                         "--righe", "5"})
                  .stato,
              0);
    EXPECT_EQ(leggiFile(inRiga("impostato.brf")), unaPagina + "\f") << "made even";
    ASSERT_EQ(programma({"traduci", "testo.txt", "-o", "impostato.brf", "--caratteri", "20",
                         "--righe", "5", "--fronte-retro=no"})
                  .stato,
              0);
    EXPECT_EQ(leggiFile(inRiga("impostato.brf")), unaPagina);
    fs::remove(ini);

    // Translating into a file prints nothing: it needs no printer, nor the print server.
    server->rimuoviStampante("Embosser");
    server->rimuoviStampante("Tattile");
    const EsitoProcesso senza = programma({"traduci", "testo.txt", "-o", "senza.brf"});
    EXPECT_EQ(senza.stato, 0) << senza.errori;
    EXPECT_TRUE(fs::exists(inRiga("senza.brf")));

    const EsitoProcesso elenco = programma({"tabelle-braille"});
    ASSERT_EQ(elenco.stato, 0) << elenco.errori;
    EXPECT_THAT(elenco.uscita, ::testing::StartsWith(
                                   "Italiano, 6 punti\tit.tbl\tlanguage:it type:literary dots:6 "
                                   "region:it\nItaliano informatico, 8 punti\tit-it-comp8.utb\t"));
}

// Italian text in every form a file may hold it, and what the embosser must get of each.
const std::string kItaliano = "Perché la città è così bella?\nL'università è aperta.  \n";
const std::string kItaliano1252 =
    "Perch\xE9 la citt\xE0 \xE8 cos\xEC bella?\r\nL'universit\xE0 \xE8 aperta.\r\n\x0c";

TEST_F(RigaDiComandoCups, InviaSendsUnicodeTextInTheEmbossersCodePageAndOtherFilesAsTheyAre) {
    struct Caso {
        const char* nome;
        std::string dati, ricevuti;
    } casi[] = {
        {"utf8.txt", kItaliano, kItaliano1252},
        {"utf8-bom.txt", "\xEF\xBB\xBF" + kItaliano, kItaliano1252},
        {"utf16le.txt", std::string("\xFF\xFE" "c\0i\0t\0t\0\xE0\0\r\0\n\0", 16), "citt\xE0\r\n\x0c"},
        {"utf16be.txt", std::string("\xFE\xFF\0p\0e\0r\0c\0h\0\xE9\0 \x20\xAC\0 \0 ", 22),
         "perch\xE9 \x80\r\n\x0c"},
        {"cp1252.txt", "citt\xE0 \x80  \r\n", "citt\xE0 \x80\r\n\x0c"},
        {"ascii.txt", "ciao\r\n", "ciao\r\n\x0c"},
        // "è" split by the end of the first 64 KiB block read.
        {"diviso.txt", std::string(65535, 'a') + "\xC3\xA8\n", std::string(65535, 'a') + "\xE8\r\n\x0c"},
        {"pronto.prn", "\x1b@citt\xC3\xA0\r\n", "\x1b@citt\xC3\xA0\r\n"},  // device-ready: untouched
    };
    std::vector<std::string> argomenti{"invia"};
    for (const Caso& c : casi) {
        scrivi(inRiga(c.nome), c.dati);
        argomenti.push_back(c.nome);
    }
    argomenti.push_back("--si");
    const EsitoProcesso e = programma(argomenti);
    ASSERT_EQ(e.stato, 0) << e.errori;
    EXPECT_EQ(e.errori, "") << "every character had its code";
    ASSERT_TRUE(embosser->attendiLavori(std::size(casi)));
    const auto lavori = embosser->lavori();
    for (std::size_t i = 0; i < std::size(casi); ++i) EXPECT_EQ(lavori[i], casi[i].ricevuti) << casi[i].nome;
}

TEST_F(RigaDiComandoCups, ACharacterWithoutACodeGoesOutAsAQuestionMarkAndIsToldAfterTheSummary) {
    scrivi(inRiga("freccia.txt"), "a \xE2\x86\x92 b \xE2\x86\x92\n\xE2\x9C\x93\n");
    const EsitoProcesso e = programma({"invia", "freccia.txt", "--copie", "2", "--si"});
    ASSERT_EQ(e.stato, 0) << e.errori;
    ASSERT_TRUE(embosser->attendiLavori(2));
    EXPECT_EQ(embosser->lavori()[0], "a ? b ?\r\n?\r\n\x0c");
    EXPECT_EQ(embosser->lavori()[1], embosser->lavori()[0]);
    EXPECT_EQ(e.uscita, "Caricato il file " + inRiga("freccia.txt").string() +
                            "\ne inviato alla stampante Embosser.\nStampate 2 copie.\n");
    // Once, for one copy's characters.
    EXPECT_EQ(e.errori, "velmarin: Il file " + inRiga("freccia.txt").string() +
                            " contiene 3 caratteri senza un codice nella code page 1252 "
                            "dell'embosser: sono stati inviati come \"?\".\n"
                            "velmarin: Caratteri: \xE2\x86\x92 (U+2192), \xE2\x9C\x93 (U+2713).\n");
}

TEST_F(RigaDiComandoCups, CodePage850ComesFromTheSettingsFileOrTheCommandLine) {
    const std::string italiano850 =
        "Perch\x82 la citt\x85 \x8A cos\x8D bella?\r\nL'universit\x85 \x8A aperta.\r\n\x0c";
    scrivi(inRiga("utf8.txt"), kItaliano);
    const fs::path ini = fs::path(utente.path().toStdString()) / "Velmarin.ini";

    EsitoProcesso e = programma({"invia", "utf8.txt", "--codepage", "cp850", "--si"});
    ASSERT_EQ(e.stato, 0) << e.errori;
    ASSERT_TRUE(embosser->attendiLavori(1));
    EXPECT_EQ(embosser->lavori()[0], italiano850);

    scrivi(ini, "Righe=27\r\nCodePage=850\r\n");
    e = programma({"invia", "utf8.txt", "--si"});
    ASSERT_EQ(e.stato, 0) << e.errori;
    ASSERT_TRUE(embosser->attendiLavori(2));
    EXPECT_EQ(embosser->lavori()[1], italiano850);
    // The table's copy shows the codes as page 850 draws them.
    e = programma({"tabella", "--si"});
    ASSERT_EQ(e.stato, 0) << e.errori;
    EXPECT_NE(leggiFile(inRiga("Embosser.txt")).find("bje \xE2\x95\x90l  "), std::string::npos)
        << "code 205 is ═ in page 850";

    // The command line's choice stands before the file's.
    e = programma({"invia", "utf8.txt", "--codepage", "1252", "--si"});
    ASSERT_EQ(e.stato, 0) << e.errori;
    ASSERT_TRUE(embosser->attendiLavori(4));
    EXPECT_EQ(embosser->lavori()[3], kItaliano1252);
}

TEST_F(RigaDiComandoCups, AnUnknownCodePageIsRefusedOnTheCommandLineAndToldOnceFromTheSettings) {
    scrivi(inRiga("utf8.txt"), kItaliano);
    EsitoProcesso e = programma({"invia", "utf8.txt", "--codepage", "65001", "--si"});
    EXPECT_EQ(e.stato, 3);
    EXPECT_EQ(e.errori, "velmarin: la code page \"65001\" non è una code page a un byte conosciuta "
                        "(per esempio 1252, 850, 437).\n");
    EXPECT_EQ(e.uscita, "");

    const fs::path ini = fs::path(utente.path().toStdString()) / "Velmarin.ini";
    scrivi(ini, "CodePage=pippo\r\n");
    e = programma({"invia", "utf8.txt", "--si"});
    ASSERT_EQ(e.stato, 0) << e.errori;
    // Named as the program found it, through its configuration folder.
    const fs::path letto = fs::path(config.path().toStdString()) / "Velmarin" / "Velmarin.ini";
    EXPECT_EQ(e.errori, "velmarin: Il file delle impostazioni:\nvelmarin: " + letto.string() +
                            "\nvelmarin: nomina la code page \"pippo\", che non è una code page a un "
                            "byte conosciuta.\nvelmarin: Verrà usata la code page 1252.\n");
    ASSERT_TRUE(embosser->attendiLavori(1));
    EXPECT_EQ(embosser->lavori()[0], kItaliano1252);
    EXPECT_THAT(server->lavoriNonCompletati(), IsEmpty());
}

TEST_F(RigaDiComandoCups, StampantiListsThePrinterBoxesItemsWithTheDefaultMarked) {
    const EsitoProcesso e = programma({"stampanti"});
    ASSERT_EQ(e.stato, 0) << e.errori;
    auto* combo = finestra->findChild<QComboBox*>("ComboStampanti");
    std::string atteso;
    for (int i = 0; i < combo->count(); ++i)
        atteso += combo->itemText(i).toStdString() +
                  (combo->itemText(i) == combo->currentText() ? " (predefinita)" : "") + "\n";
    EXPECT_EQ(e.uscita, atteso);
    EXPECT_EQ(e.uscita, "Embosser (predefinita)\nTattile\n");

    server->rimuoviStampante("Embosser");
    server->rimuoviStampante("Tattile");
    const EsitoProcesso vuoto = programma({"stampanti"});
    EXPECT_EQ(vuoto.stato, 0);
    EXPECT_EQ(vuoto.uscita, "");
    EXPECT_THAT(vuoto.errori, HasSubstr("nessuna stampante"));
    server->uccidi();
    const EsitoProcesso spento = programma({"stampanti"});
    EXPECT_EQ(spento.stato, 4) << spento.errori;
    EXPECT_THAT(spento.errori, HasSubstr("Impossibile elencare le stampanti: il server di stampa "
                                         "non è raggiungibile.\nvelmarin: Avviare il servizio"));
    ASSERT_TRUE(server->riavvia());
}

TEST_F(RigaDiComandoCups, ExitStatusesTellSuccessRefusalPrintAndFileFailureApart) {
    server->aggiungiStampante("Pausa");
    server->sospendi("Pausa");
    scrivi(inRiga("buono.txt"), "riga\r\n");
    struct Caso {
        std::vector<std::string> argomenti;
        std::string ingresso;
        int stato;
        std::size_t lavori;  // jobs that reach the embosser
        const char* negliErrori;
    } casi[] = {
        {{"tabella", "--si"}, "", 0, 1, ""},
        {{"tabella"}, "\n", 0, 1, "Assicurarsi che la stampante sia accesa."},
        {{"tabella"}, "n\n", 3, 0, "Premere Invio per iniziare"},
        {{"tabella"}, "", 3, 0, "\nvelmarin: Annullato: non è stato stampato nulla.\n"},  // the end of the input
        {{"tabella"}, "forse\n", 3, 0, "Annullato: non è stato stampato nulla."},
        {{"tabella", "--si", "--caratteri", "7.9"}, "", 3, 0, "meno di 8 caratteri"},
        {{"tabella", "--si", "--righe", "abc"}, "", 3, 0, "casella righe"},
        {{"invia", "buono.txt", "--si", "--copie", "0"}, "", 3, 0, "superiore a 0"},
        {{"tabella", "--si", "--stampante", "Pausa"}, "", 4, 0, "in pausa"},
        {{"invia", "manca.txt", "--si"}, "", 5, 0, "manca.txt"},
        // Refused before the question, which the end of the input would have cancelled.
        {{"invia", "manca.txt"}, "", 5, 0, "manca.txt"},
        // The first file that did not go out tells the status; the others still go.
        {{"invia", "manca.txt", "buono.txt", "--si"}, "", 5, 1, "manca.txt"},
        {{"invia", "buono.txt", "manca.txt", "--si"}, "", 5, 1, "manca.txt"},
        {{"--pippo"}, "", 2, 0, "opzione sconosciuta"},
        {{"stampa", "--si"}, "", 2, 0, "comando sconosciuto: stampa"},
        // A printer named is the one meant: another name, however close, sends nothing.
        {{"tabella", "--si", "--stampante", "embosser"}, "", 4, 0, "non è installata"},
        {{"invia", "buono.txt", "--si", "--stampante", "Embosser "}, "", 4, 0, "non è installata"},
    };
    for (const Caso& c : casi) {
        std::string riga;
        for (const auto& a : c.argomenti) riga += a + " ";
        SCOPED_TRACE(riga + "<<< " + c.ingresso);
        embosser->svuota();
        const EsitoProcesso e = programma(c.argomenti, c.ingresso);
        EXPECT_EQ(e.stato, c.stato) << e.errori;
        EXPECT_THAT(e.errori, HasSubstr(c.negliErrori));
        ogniRigaColNome(e.errori);
        // A summary for each file or table that went out, and nothing else on standard output.
        EXPECT_EQ(e.uscita.empty(), c.lavori == 0) << e.uscita;
        if (c.lavori) {
            EXPECT_TRUE(embosser->attendiLavori(c.lavori));
        }
        EXPECT_FALSE(embosser->attendiLavori(c.lavori + 1, std::chrono::milliseconds(200)));
    }
    EXPECT_THAT(server->lavoriNonCompletati(), IsEmpty());
    EXPECT_THAT(tattile->lavori(), IsEmpty());
    EXPECT_FALSE(fs::exists(inRiga("embosser.txt")));

    // A table copy that cannot be written: a folder stands where it would go.
    fs::remove(inRiga("Embosser.txt"));
    fs::create_directory(inRiga("Embosser.txt"));
    const EsitoProcesso copia = programma({"tabella", "--si"});
    EXPECT_EQ(copia.stato, 5) << copia.errori;
    EXPECT_THAT(copia.errori, HasSubstr("Embosser.txt"));
    EXPECT_THAT(server->lavoriNonCompletati(), IsEmpty());
}

// Each outcome of a command as a script meets it: its exit status, and the first line it writes
// (the summary's on standard output, a warning's on standard error).
TEST_F(RigaDiComandoCups, EachOutcomeOpensWithItsOwnFirstSentenceAndHasItsExitStatus) {
    VELMARIN_STAMPANTE_IPP(senzaRaw, "application/pdf,image/pwg-raster");
    server->aggiungiCoda("SenzaRaw", senzaRaw.uri());
    ASSERT_TRUE(server->comando({"lpadmin", "-p", "Tattile", "-o", "job-hold-until-default=indefinite"}));
    server->aggiungiCoda("Spenta", "socket://127.0.0.1:" + std::to_string(portaSenzaAscolto()));
    // A queue the server has stopped after its device failed a job.
    server->aggiungiCodaCheSiFerma("Guasta", portaSenzaAscolto());
    scrivi(inRiga("guasto.prn"), "\x1b@guasto\x0c");
    ASSERT_TRUE(server->comando({"lp", "-d", "Guasta", "-o", "raw", inRiga("guasto.prn").string()}));
    std::string stato;
    for (int i = 0; i < 300 && stato.find("disabled") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server->comando({"lpstat", "-p", "Guasta"}, &stato);
    }
    ASSERT_THAT(stato, HasSubstr("disabled")) << server->registro();
    scrivi(inRiga("lettera.txt"), "Cara Anna\r\n");

    const std::string attesa = "Il lavoro è in attesa nella coda della stampante ";
    const std::string rifiutato = "velmarin: Il lavoro di stampa non è arrivato alla stampante "
                                  "SenzaRaw: la stampante ha rifiutato il documento.";
    struct Caso {
        std::vector<std::string> argomenti;
        int stato;
        std::vector<std::string> primaRiga;  // of the output, or of the errors when no output
        std::string poi = "";                // what follows in the same stream
    } casi[] = {
        {{"tabella", "--stampante", "Embosser"}, 0, {"Stampa conclusa."}},
        {{"tabella", "--stampante", "Tattile"}, 6,
         {attesa + "Tattile, che non l'ha ancora ricevuto: la coda trattiene i lavori finché "
                   "qualcuno non li rilascia."}},
        {{"invia", "lettera.txt", "--copie", "2", "--stampante", "Spenta"}, 6,
         {"2 lavori su 2 sono in attesa nella coda della stampante Spenta, che non li ha ancora "
          "ricevuti: la stampante non è raggiungibile (forse è spenta o scollegata)."},
         "\nCaricato il file " + inRiga("lettera.txt").string() +
             "\ne inviato alla stampante Spenta.\nInviate 2 copie.\n"},
        {{"tabella", "--stampante", "SenzaRaw"}, 4, {rifiutato},
         "\nvelmarin: " + rimedioIpp(senzaRaw.uri()) + "\n"},
        // The device stays busy with the job it refused the document of.
        {{"tabella", "--stampante", "SenzaRaw"}, 6,
         {attesa + "SenzaRaw, che non l'ha ancora ricevuto: la stampante è occupata con un altro "
                   "lavoro.",
          attesa + "SenzaRaw, che non l'ha ancora ricevuto: il server di stampa sta ancora "
                   "cercando di consegnare i dati."}},
        {{"tabella", "--stampante", "Guasta"}, 4,
         {"velmarin: La stampante Guasta si è fermata per un errore (la stampante non risponde): "
          "il lavoro è stato annullato e non è stato stampato nulla."}},
    };
    for (Caso& c : casi) {
        std::string riga;
        for (const auto& a : c.argomenti) riga += a + " ";
        SCOPED_TRACE(riga);
        c.argomenti.push_back("--si");
        const EsitoProcesso e = programma(c.argomenti);
        EXPECT_EQ(e.stato, c.stato) << e.uscita << e.errori;
        const std::string& scritto = e.uscita.empty() ? e.errori : e.uscita;
        const std::string prima = scritto.substr(0, scritto.find('\n'));
        EXPECT_THAT(c.primaRiga, ::testing::Contains(prima)) << scritto;
        EXPECT_EQ(scritto.substr(0, prima.size() + c.poi.size()), prima + c.poi);
        if (c.stato == 0 || c.stato == 6) {
            EXPECT_EQ(e.errori, "");
        }
        if (c.stato == 6) {
            EXPECT_THAT(e.uscita, ::testing::Not(HasSubstr("conclusa")));
            EXPECT_THAT(e.uscita, ::testing::Not(HasSubstr("Stampate")));
        }
    }
}

// On a terminal the wait for the printer is said once, as the window's box says it, when it has
// lasted about a second; the summary follows.
TEST_F(RigaDiComandoCups, OnATerminalTheWaitForThePrinterIsSaidOnce) {
    server->aggiungiCoda("Spenta", "socket://127.0.0.1:" + std::to_string(portaSenzaAscolto()));
    const EsitoProcesso e = eseguiSulTerminale(
        processo({"tabella", "--stampante", "Spenta", "--si"}), "", {}, std::chrono::seconds(30));
    EXPECT_EQ(e.stato, 6) << e.uscita;
    // The terminal has no Annulla button: its line names the key that does the same.
    const std::string detto = "velmarin: In attesa che la stampante Spenta confermi di aver "
                              "ricevuto il lavoro. Ctrl+C smette di attendere: il lavoro resta in "
                              "coda.\r\n";
    const auto prima = e.uscita.find(detto);
    ASSERT_NE(prima, std::string::npos) << e.uscita;
    EXPECT_EQ(e.uscita.find(detto, prima + 1), std::string::npos) << "said more than once";
    EXPECT_LT(prima, e.uscita.find("Il lavoro è in attesa nella coda della stampante Spenta"));
}

// Ctrl+C during that wait does what the line says: the waiting stops, the job stays queued.
TEST_F(RigaDiComandoCups, OnATerminalCtrlCStopsTheWaitAndTheJobStaysInItsQueue) {
    server->aggiungiCoda("Spenta", "socket://127.0.0.1:" + std::to_string(portaSenzaAscolto()));
    const EsitoProcesso e =
        eseguiSulTerminale(processo({"tabella", "--stampante", "Spenta", "--si"}),
                           "Ctrl+C smette di attendere", {"\x03"}, std::chrono::seconds(30));
    EXPECT_EQ(e.segnale, SIGINT) << e.uscita;
    EXPECT_THAT(e.uscita, ::testing::Not(HasSubstr("Stampa conclusa.")));
    EXPECT_THAT(e.uscita, ::testing::Not(HasSubstr("ritirata")));
    EXPECT_THAT(server->lavoriNonCompletati(), ::testing::SizeIs(1));
}

// The printer is settled before anything is asked or sent, and when there is none to send to the
// message says which there are and what to do; every line of it carries the program's name.
TEST_F(RigaDiComandoCups, WithoutAPrinterToSendToNothingIsAskedAndTheMessageSaysWhatToDo) {
    scrivi(inRiga("buono.txt"), "riga\r\n");
    const EsitoProcesso errato = programma({"invia", "buono.txt", "buono.txt", "--stampante", "tattile"});
    EXPECT_EQ(errato.stato, 4);
    EXPECT_EQ(errato.errori,
              "velmarin: La stampante \"tattile\" non è installata: non è stato stampato nulla.\n"
              "velmarin: Le stampanti installate sono:\n"
              "velmarin:   Embosser (predefinita)\n"
              "velmarin:   Tattile\n");

    // The default printer removed: the other one is there, but none is the default.
    server->rimuoviStampante("Embosser");
    const EsitoProcesso senza = programma({"tabella"});
    EXPECT_EQ(senza.stato, 4);
    EXPECT_EQ(senza.errori,
              "velmarin: Non c'è una stampante predefinita: non è stato stampato nulla.\n"
              "velmarin: Indicare la stampante con --stampante NOME, per esempio --stampante Tattile.\n"
              "velmarin: Le stampanti installate sono:\n"
              "velmarin:   Tattile\n");
    const EsitoProcesso nominata = programma({"tabella", "--stampante", "Tattile", "--si"});
    EXPECT_EQ(nominata.stato, 0) << nominata.errori;
    EXPECT_TRUE(tattile->attendiLavori(1));

    server->rimuoviStampante("Tattile");
    const EsitoProcesso nessuna = programma({"tabella", "--si"});
    EXPECT_EQ(nessuna.stato, 4);
    EXPECT_EQ(nessuna.errori,
              "velmarin: Non è installata nessuna stampante: non è stato stampato nulla.\n"
              "velmarin: Creare la coda dell'embosser con lpadmin, per esempio: "
              "sudo lpadmin -p Embosser -E -v socket://192.168.1.50:9100\n");

    server->uccidi();
    for (const auto& argomenti : {std::vector<std::string>{"tabella", "--si"},
                                  std::vector<std::string>{"tabella", "--si", "--stampante", "Tattile"}}) {
        const EsitoProcesso spento = programma(argomenti);
        EXPECT_EQ(spento.stato, 4);
        EXPECT_EQ(spento.errori,
                  "velmarin: Impossibile stampare: il server di stampa non è raggiungibile.\n"
                  "velmarin: Non è stato stampato nulla.\n"
                  "velmarin: Avviare il servizio di stampa (sudo systemctl start cups) e riprovare.\n");
    }
    ASSERT_TRUE(server->riavvia());
    // Only the table that went out left its copy.
    std::vector<std::string> file;
    for (const auto& f : fs::directory_iterator(inRiga(""))) file.push_back(f.path().filename().string());
    std::sort(file.begin(), file.end());
    EXPECT_EQ(file, (std::vector<std::string>{"Tattile.txt", "buono.txt"}));
}

// A server that takes the connection and never answers: a command ends after one timeout, not
// one for each question (a command that names its printer asks for no list), and on a terminal
// says once that the server does not answer yet.
TEST_F(RigaDiComandoCups, ASilentServerEndsACommandAfterOneTimeoutAndATerminalHearsOfIt) {
    using Orologio = std::chrono::steady_clock;
    ServerMuto muto;
    const auto limite = std::chrono::milliseconds(kAttesaServerMs + 1500);
    for (const auto& argomenti : {std::vector<std::string>{"tabella", "--si"},
                                  std::vector<std::string>{"tabella", "--si", "--stampante", "Embosser"},
                                  std::vector<std::string>{"stampanti"}}) {
        SCOPED_TRACE(argomenti.back());
        Processo p = processo(argomenti);
        p.ambiente["CUPS_SERVER"] = muto.indirizzo();
        const auto inizio = Orologio::now();
        const EsitoProcesso e = esegui(p);
        EXPECT_LT(Orologio::now() - inizio, limite);
        EXPECT_EQ(e.stato, 4);
        EXPECT_THAT(e.errori, HasSubstr("il server di stampa non risponde.\n"));
        // Not a terminal: no line while it waits.
        EXPECT_THAT(e.errori, Not(HasSubstr("ancora")));
        ogniRigaColNome(e.errori);
    }
    Processo p = processo({"tabella", "--si"});
    p.ambiente["CUPS_SERVER"] = muto.indirizzo();
    const auto inizio = Orologio::now();
    const EsitoProcesso e = eseguiSulTerminale(p, "\x01", {});
    EXPECT_LT(Orologio::now() - inizio, limite);
    EXPECT_EQ(e.stato, 4);
    const std::string avviso = "velmarin: Il server di stampa non risponde ancora";
    const auto dove = e.uscita.find(avviso);
    ASSERT_NE(dove, std::string::npos) << e.uscita;
    EXPECT_EQ(e.uscita.find(avviso, dove + 1), std::string::npos) << e.uscita;
    EXPECT_THAT(e.uscita, HasSubstr("velmarin: Impossibile stampare: il server di stampa non risponde."));
}

TEST_F(RigaDiComandoCups, OnATerminalEnterConfirmsEscOrNCancelOtherKeysWait) {
    struct Caso {
        std::vector<std::string> tasti;
        int stato;
    } casi[] = {
        {{"\r"}, 0},
        {{"\x1b"}, 3},
        {{"n"}, 3},
        {{"x", "\x1b[A", "\r"}, 0},  // a letter and an arrow are no answer
        {{"\x04"}, 3},               // Ctrl+D
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tasti.front() + " (" + std::to_string(c.tasti.size()) + " keys)");
        embosser->svuota();
        const EsitoProcesso e = eseguiSulTerminale(processo({"tabella"}), "Esc per annullare.", c.tasti);
        EXPECT_EQ(e.stato, c.stato) << e.uscita;
        EXPECT_EQ(e.uscita.find("velmarin: Annullato: non è stato stampato nulla.\r\n") !=
                      std::string::npos,
                  c.stato == 3)
            << e.uscita;
        EXPECT_EQ(embosser->attendiLavori(1, std::chrono::milliseconds(c.stato ? 200 : 20000)),
                  c.stato == 0);
    }
}

// Ctrl+C while a long file is on its way: the job being built leaves the queue, nothing reaches
// the embosser, and the program ends as the signal says, so that a script running it stops too.
TEST_F(RigaDiComandoCups, CtrlCWithdrawsTheJobBeingBuiltAndEndsByTheSignal) {
    const fs::path grande = inRiga("grande.prn");
    scrivi(grande, "\x1b@");
    fs::resize_file(grande, std::uintmax_t{3} << 30);  // sparse: read fast, never sent whole
    // The print server takes a request into a file of its spool, named by a number, as it
    // comes: Ctrl+C once some of the document is there.
    auto arrivaIlDocumento = [this] {
        std::error_code ec;
        for (const auto& f : fs::directory_iterator(server->cartella() + "/spool", ec)) {
            const std::string nome = f.path().filename().string();
            if (nome.find_first_not_of("0123456789") == std::string::npos && f.is_regular_file(ec) &&
                f.file_size(ec) > (std::uintmax_t{1} << 20))
                return true;
        }
        return false;
    };
    bool inviato = false;
    const EsitoProcesso e = esegui(processo({"invia", "grande.prn", "--si"}), [&](pid_t pid) {
        if (!inviato && arrivaIlDocumento()) {
            kill(pid, SIGINT);
            inviato = true;
        }
    });
    ASSERT_TRUE(inviato);
    EXPECT_EQ(e.segnale, SIGINT) << e.errori;
    EXPECT_THAT(e.errori, HasSubstr("Invio annullato."));
    EXPECT_THAT(e.errori, HasSubstr("ritirata dalla coda"));
    EXPECT_EQ(e.uscita, "");
    EXPECT_THAT(server->lavoriNonCompletati(), IsEmpty());
    EXPECT_FALSE(embosser->attendiLavori(1, std::chrono::milliseconds(500)));
}

// On a terminal a long send says now and then how far it has come, in whole lines, and Ctrl+C
// typed there stops it as the signal does.
TEST_F(RigaDiComandoCups, OnATerminalALongSendTellsItsProgressAndCtrlCStopsIt) {
    const fs::path grande = inRiga("grande.prn");
    scrivi(grande, "\x1b@");
    fs::resize_file(grande, std::uintmax_t{6} << 30);  // sparse, and far from sent when stopped
    const EsitoProcesso e =
        eseguiSulTerminale(processo({"invia", "grande.prn", "--si"}),
                           "velmarin: Invio della copia 1 di 1: ", {"\x03"}, std::chrono::seconds(60));
    EXPECT_EQ(e.segnale, SIGINT) << e.uscita;
    EXPECT_THAT(e.uscita, HasSubstr("% del file.\r\n"));  // a whole line, on the terminal's CR LF
    EXPECT_THAT(e.uscita, HasSubstr("Invio annullato."));
    EXPECT_THAT(server->lavoriNonCompletati(), IsEmpty());
    EXPECT_FALSE(embosser->attendiLavori(1, std::chrono::milliseconds(500)));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // The print server first: it sets the environment that libcups reads once.
    ServerCups::condiviso();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

// What would come out on paper as junk: a format that is not read is refused by its signature,
// whatever its name, before anything is asked or sent; nothing reaches the embosser and no file
// is written.
TEST_F(RigaDiComandoCups, FormatsThatAreNotReadAreRefusedAndNothingReachesTheEmbosser) {
    using namespace std::literals;
    struct Caso {
        const char* nome;
        std::string byte;
        const char* formato;
    } casi[] = {
        {"vecchio.doc", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s + std::string(600, '\0') +
                            "W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0"s,
         "un documento Word nel formato vecchio (.doc)"},
        {"lettera.txt", "{\\rtf1\\ansi Caro Mario,\\par\n\x1b" "A}\n", "un documento RTF"},
        {"foto.brf", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\r\n\x1b@"s, "un'immagine PNG"},
        {"conti.xlsx", test::ScriviZip({{"xl/workbook.xml", "<workbook/>"}}),
         "un foglio di calcolo Excel (XLSX)"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        scrivi(inRiga(c.nome), c.byte);
        const std::string messaggio = "velmarin: Il file " + inRiga(c.nome).string() + " è " +
                                      c.formato + ", un formato che Velmarin non legge";
        for (const std::vector<std::string>& argomenti :
             {std::vector<std::string>{"invia", c.nome, "--si"},
              {"invia", c.nome, "--braille", "Italiano, 6 punti", "--si"},
              {"traduci", c.nome, "-o", "uscita.brf"}}) {
            const EsitoProcesso e = programma(argomenti);
            EXPECT_EQ(e.stato, 3) << e.errori;
            EXPECT_THAT(e.errori, HasSubstr(messaggio));
            EXPECT_EQ(e.uscita, "");
        }
        EXPECT_FALSE(fs::exists(inRiga("uscita.brf")));
    }

    // The window: the box says it, with no confirmation asked before.
    SelettoreDoppio selettore;
    Risponditore risposte;
    caricaFile(inRiga("vecchio.doc"), "1", selettore);
    ASSERT_FALSE(risposte.scaduto);
    ASSERT_EQ(risposte.visti.size(), 1u);
    EXPECT_EQ(risposte.visti[0].titolo, "Avviso");
    EXPECT_THAT(risposte.visti[0].testo,
                HasSubstr("un documento Word nel formato vecchio (.doc), un formato che Velmarin "
                          "non legge: non è stato inviato nulla."));
    rispondeAncora();
    EXPECT_FALSE(embosser->attendiLavori(1, std::chrono::milliseconds(500)));
    EXPECT_THAT(embosser->lavori(), IsEmpty());
}

// The junk that a document's own bytes made on paper: invia and traduci of a DOCX and of a PDF
// now read them, and the embosser gets their braille.
TEST_F(RigaDiComandoCups, InviaAndTraduciReadADocxAndAPdfInsteadOfSendingTheirBytes) {
    const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    scrivi(inRiga("lettera.docx"),
           test::ScriviZip({{"[Content_Types].xml", "<Types/>"},
                            {"word/document.xml", "<w:document " + w + "><w:body><w:p><w:r><w:t>"
                                                  "Perché la città è così bella?</w:t></w:r></w:p>"
                                                  "</w:body></w:document>"}}));
    scrivi(inRiga("lettera.pdf"), test::ScriviPdf({{"Perch\xE9 la citt\xE0 \xE8 cos\xEC bella?"}}));
    // The number line on top: the print page at the left, the braille page at the right.
    const std::string brf = "#A                #A\r\n  .PERCH= LA CITT( !\r\nCOS/ BELLA5\r\n\f";
    for (const char* nome : {"lettera.docx", "lettera.pdf"}) {
        SCOPED_TRACE(nome);
        embosser->svuota();
        const EsitoProcesso e = programma({"invia", nome, "--braille", "Italiano, 6 punti",
                                           "--caratteri", "20", "--righe", "3", "--si"});
        ASSERT_EQ(e.stato, 0) << e.errori;
        EXPECT_THAT(e.uscita, HasSubstr(std::string("Letto come ") +
                                        (nome[8] == 'd' ? "documento Word" : "PDF") +
                                        " e tradotto in braille con la tabella Italiano, 6 punti"));
        ASSERT_TRUE(embosser->attendiLavori(1));
        EXPECT_EQ(embosser->lavori()[0], brf);

        const EsitoProcesso t = programma({"traduci", nome, "-o", "uscita.brf", "--caratteri", "20",
                                           "--righe", "3"});
        ASSERT_EQ(t.stato, 0) << t.errori;
        EXPECT_EQ(leggiFile(inRiga("uscita.brf")), brf);
    }
    // Without a table, the same layout in characters of the embosser's code page.
    embosser->svuota();
    const EsitoProcesso n = programma({"invia", "lettera.docx", "--braille", "Nessuna traduzione",
                                       "--caratteri", "20", "--righe", "3", "--si"});
    ASSERT_EQ(n.stato, 0) << n.errori;
    EXPECT_THAT(n.uscita, HasSubstr("Letto come documento Word e impaginato in caratteri: 1 pagina "
                                    "per copia (numero di pagina in alto, dal 1; 2 righe di testo "
                                    "per pagina e una per il numero)."));
    ASSERT_TRUE(embosser->attendiLavori(1));
    EXPECT_EQ(embosser->lavori()[0], "1" + std::string(18, ' ') +
                                         "1\r\n  Perch\xE9 la citt\xE0 \xE8\r\ncos\xEC bella?\r\n\f");

    // A damaged PDF: Velmarin's own lines alone on standard error, none of the library's.
    scrivi(inRiga("rotto.pdf"), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\nnon un PDF\n");
    const EsitoProcesso r = programma({"traduci", "rotto.pdf", "-o", "rotto.brf"});
    EXPECT_EQ(r.stato, 3);
    EXPECT_EQ(r.errori, "velmarin: Il file " + inRiga("rotto.pdf").string() +
                            " non si può leggere: il PDF è danneggiato o non si può aprire.\n"
                            "velmarin: Il file " + inRiga("rotto.brf").string() +
                            " non è stato scritto.\n");
    EXPECT_FALSE(fs::exists(inRiga("rotto.brf")));
}
