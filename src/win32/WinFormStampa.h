// FormStampa as a native Win32 window: a modeless dialog built in code, so that the dialog
// manager gives Tab, Enter (default button) and Esc (cancel button) their usual meaning. Controls
// stand at their twips places; texts are UTF-8 at the seam and UTF-16 at the API.
#pragma once

#include <functional>
#include <memory>

#include "Win32.h"

#include "Finestra.h"
#include "FormStampa.h"

struct IAccPropServices;

namespace velmarin {

class WinAvanzamento;
class WinMessaggi;

// PROPID_ACC_NAME, the annotation that names a control for screen readers; the import libraries
// do not carry it.
inline constexpr GUID kNomeAccessibile = {0x608d3df8, 0x8128, 0x4aa7,
                                          {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
// PROPID_ACC_KEYBOARDSHORTCUT, the annotation that tells a control's access key.
inline constexpr GUID kTastoAccessibile = {0x7d9bceee, 0x7d1e, 0x4979,
                                           {0x93, 0x82, 0x51, 0x80, 0xf4, 0x17, 0x2c, 0x34}};

// The folder of the running executable (as the platform reports it: a drive's root keeps its
// backslash), the user's %APPDATA%\Velmarin, the user's Documents and the user's
// %LOCALAPPDATA%\Velmarin for caches, all UTF-8.
AmbienteApplicazione ambienteWin();

class WinFormStampa : public Finestra {
public:
    // Control ids. The default and cancel buttons take the dialog manager's own IDOK and
    // IDCANCEL: Enter with no other button focused sends IDOK, Esc sends IDCANCEL.
    enum Id : int {
        IdEtichettaStampante = 100,  // the invisible label that names the printer box
        IdComboStampanti,
        IdLblCaratteri,
        IdTxtCaratteri,
        IdLblRighe,
        IdTxtRighe,
        IdlblCopie,
        IdtxtCopie,
        IdcmdCaricaFile,
        IdLblBraille,
        IdComboBraille,
        IdCmdRiconosci,
        // The braille pages' numbers, shown where the window shows the braille translation.
        IdLblNumeriPagina,
        IdComboNumeriPagina,
        IdLblPrimaPagina,
        IdTxtPrimaPagina,
        IdChkPagineStampa,
        IdChkFronteRetro,
        IdCmdStampa = IDOK,
        IdCmdChiudi = IDCANCEL,
    };

    explicit WinFormStampa(HINSTANCE istanza = GetModuleHandleW(nullptr));
    WinFormStampa(const WinFormStampa&) = delete;
    WinFormStampa& operator=(const WinFormStampa&) = delete;
    ~WinFormStampa() override;

    // Binds the three buttons (and Enter and Esc, and F1 to the help) to the commands.
    void collega(FormStampa& form);
    // Tests put a double in place of the real message boxes; nullptr restores them.
    void impostaMessaggi(Messaggi* messaggi);
    // The open-file chooser (the program gives the comdlg32 one). Until one is given, asking for
    // a file ends as if the user had cancelled: the window alone does not load comdlg32, which
    // under Wine drags in the spooler and its slow start.
    void impostaSelettore(SelettoreFile* selettore);
    // Tests put a double in place of the real box of long work; nullptr restores it.
    void impostaAvanzamento(Avanzamento* avanzamento);

    // Shows the window in front; the first time, the printer box takes the focus.
    void visualizza(int comando = SW_SHOWNORMAL);
    // One message through the dialog keyboard (Tab, Enter, Esc, the access keys; F1 and the
    // printer box's key here), or on to its window.
    void elabora(MSG& msg);
    // Runs the messages until the window is unloaded; the exit code carried by WM_QUIT.
    int cicloMessaggi();
    // Runs `lavoro` from the message loop, once the window is on the screen (the files given at
    // start, sent as "Carica File" sends them).
    void dopoVisualizzazione(std::function<void()> lavoro);
    // From any thread: the braille tables are ready, the list is filled on the window's thread.
    void elencoBraillePronto();

    HWND hwnd() const { return hwnd_; }
    HWND controllo(Id id) const { return hwnd_ ? GetDlgItem(hwnd_, id) : nullptr; }
    // True once the window is gone, by "Chiudi" or by its close box.
    bool scaricata() const { return scaricata_; }

    // A twips rectangle of the client area in pixels at the given logical resolution: each edge
    // is rounded on its own, so that neighbouring controls keep their common edges.
    static RECT daTwips(int sinistra, int alto, int larghezza, int altezza, int dpiX, int dpiY);

    // Finestra
    std::string testo(Controllo c) const override;
    void impostaTesto(Controllo c, const std::string& t) override;
    void aggiungiStampante(const std::string& nome) override;
    void aggiungiTabellaBraille(const std::string& nome) override;
    void impostaTabelleBraille(const std::vector<std::string>& nomi,
                               const std::string& mostrata) override;
    std::string tabellaBraille() const override;
    void impostaTabellaBraille(const std::string& nome) override;
    void impostaCaption(const std::string& caption) override;
    std::intptr_t handle() const override;
    SelettoreFile& selettoreFile() override;
    Avanzamento& avanzamento() override;
    void scarica() override;
    bool mostra(const std::string& testo, const std::string& titolo, Pulsanti pulsanti,
                Icona icona) override;
    NumerazioneFinestra numerazione() const override;
    void impostaNumerazione(const NumerazioneFinestra& n) override;
    std::optional<std::string> chiediCella(const std::string& domanda,
                                           const std::string& avviso) override;

private:
    static INT_PTR CALLBACK procedura(HWND hwnd, UINT messaggio, WPARAM w, LPARAM l);
    INT_PTR gestisci(UINT messaggio, WPARAM w, LPARAM l);
    void creaControlli();
    HWND crea(const wchar_t* classe, const char* testo, DWORD stile, DWORD stileEsteso, Id id,
              const RECT& r);
    void adattaAltezzaCombo(HWND combo, int altezza);
    void annotaNomeStampante();
    void comando(int id);
    bool premiPulsanteConFocus();
    bool tastoDellaFinestra(const MSG& msg);
    HWND casella(Controllo c) const;

    HINSTANCE istanza_;
    HWND hwnd_ = nullptr;
    HFONT carattere_ = nullptr;
    bool carattereProprio_ = false;
    int dpiX_ = 96, dpiY_ = 96;
    FormStampa* form_ = nullptr;
    std::unique_ptr<WinMessaggi> messaggiWin_;
    std::unique_ptr<SelettoreFile> nessunSelettore_;
    std::unique_ptr<WinAvanzamento> avanzamentoWin_;
    Messaggi* messaggi_;
    SelettoreFile* selettore_;
    Avanzamento* avanzamento_ = nullptr;
    IAccPropServices* annotazioni_ = nullptr;
    std::function<void()> inAttesa_;
    bool primaVolta_ = true;
    bool scaricata_ = false;
    bool inDistruzione_ = false;
};

}  // namespace velmarin
