// FormStampa as a Qt window: the controls at their twips places, the default and cancel buttons,
// and the Finestra seam over them.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <memory>

#include "Finestra.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmarin {

class FormStampa;

// The list of braille tables: a QComboBox of its own class, so that screen readers are told of
// it as AccessibilitaQt describes it (they hear the item it shows).
class ElencoTabelleBraille : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

// A list of fixed items (the page number's place), told to screen readers as the list of braille
// tables is: they hear the item it shows.
class ElencoScelteQt : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

// The printer box, an editable combo box, as a class of its own too: screen readers are told of
// its access key (AccessibilitaQt), that of the hidden label it is the buddy of.
class ComboStampantiQt : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

// A QDialog because only a dialog gives Qt buttons the default (Enter) role; it is shown as an
// ordinary top-level window, and screen readers are told it is one (AccessibilitaQt).
class QtFormStampa : public QDialog, public Finestra {
    Q_OBJECT
public:
    explicit QtFormStampa(QWidget* parent = nullptr);
    ~QtFormStampa() override;

    // Binds the three buttons to the commands.
    void collega(FormStampa& form);
    // Tests put doubles in place of the real modal boxes and chooser.
    void impostaMessaggi(Messaggi* messaggi);
    void impostaSelettore(SelettoreFile* selettore);
    void impostaAvanzamento(Avanzamento* avanzamento);

    // Finestra
    std::string testo(Controllo c) const override;
    void impostaTesto(Controllo c, const std::string& t) override;
    void aggiungiStampante(const std::string& nome) override;
    void impostaCaption(const std::string& caption) override;
    std::intptr_t handle() const override;
    SelettoreFile& selettoreFile() override;
    Avanzamento& avanzamento() override;
    void scarica() override;
    bool mostra(const std::string& testo, const std::string& titolo, Pulsanti pulsanti,
                Icona icona) override;
    void aggiungiTabellaBraille(const std::string& nome) override;
    std::string tabellaBraille() const override;
    void impostaTabellaBraille(const std::string& nome) override;
    std::optional<std::string> chiediCella(const std::string& domanda,
                                           const std::string& avviso) override;
    void impostaTabelleBraille(const std::vector<std::string>& nomi,
                               const std::string& mostrata) override;
    NumerazioneFinestra numerazione() const override;
    void impostaNumerazione(const NumerazioneFinestra& n) override;

signals:
    // The window was unloaded, by "Chiudi" or by its close box.
    void scaricata();

public slots:
    // Esc, like every other way a dialog is rejected, does what "Chiudi" does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* casella(Controllo c) const;
    QRect daTwips(int sinistra, int alto, int larghezza, int altezza) const;

    QComboBox* ComboStampanti;
    QLabel* EtichettaStampante;  // hidden: names the printer box for screen readers
    QLabel* LblCaratteri;
    QLineEdit* TxtCaratteri;
    QLabel* LblRighe;
    QLineEdit* TxtRighe;
    QLabel* lblCopie;
    QLineEdit* txtCopie;
    QLabel* LblBraille;
    QComboBox* ComboBraille;
    QComboBox* ComboNumeriPagina;
    QLineEdit* TxtPrimaPagina;
    QCheckBox* ChkPagineStampa;
    QCheckBox* ChkFronteRetro;
    QPushButton* cmdCaricaFile;
    QPushButton* CmdStampa;
    QPushButton* CmdChiudi;
    QPushButton* CmdRiconosci;

    std::unique_ptr<Messaggi> messaggiQt_;
    std::unique_ptr<SelettoreFile> selettoreQt_;
    std::unique_ptr<Avanzamento> avanzamentoQt_;
    Messaggi* messaggi_;
    SelettoreFile* selettore_;
    Avanzamento* avanzamento_;
    bool primaVolta_ = true;
    int larghezzaElencoBraille_ = 0;  // of the widest table's name, for the open list
};

}  // namespace velmarin
