// The main window as the commands see it: control texts, message boxes, the open-file chooser,
// the box of long work, the current directory. The Qt window and a native Win32 window implement
// it; tests use a double.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Avanzamento.h"
#include "CommonDialog.h"
#include "Messaggi.h"

namespace velmarin {

enum class Controllo { ComboStampanti, TxtCaratteri, TxtRighe, txtCopie };

// The numbering of braille pages as the window's controls hold it: the page number's place as
// the settings write it ("alto", "basso", "no"), the print page numbers, the first page's number
// as typed, interpoint.
struct NumerazioneFinestra {
    std::string numeri = "alto";
    bool pagineStampa = true;
    std::string primaPagina = "1";
    bool fronteRetro = false;
    bool operator==(const NumerazioneFinestra&) const = default;
};

class Finestra : public Messaggi {
public:
    // Texts are UTF-8.
    virtual std::string testo(Controllo c) const = 0;
    virtual void impostaTesto(Controllo c, const std::string& t) = 0;
    // Adds an item at the end of the printer box's list (the list is never sorted).
    virtual void aggiungiStampante(const std::string& nome) = 0;
    virtual void impostaCaption(const std::string& caption) = 0;
    // The window's platform handle, owner of the open-file chooser.
    virtual std::intptr_t handle() const = 0;
    virtual SelettoreFile& selettoreFile() = 0;
    // The modal box of long work, owned by the window.
    virtual Avanzamento& avanzamento() = 0;
    // Unloads the window; the program ends with it.
    virtual void scarica() = 0;

    // The process's current directory (UTF-8). False when it cannot be changed.
    virtual std::string cartellaCorrente() const;
    virtual bool impostaCartellaCorrente(const std::string& cartella);

    // The list of braille tables, where the window has one: an item added
    // after "Nessuna traduzione", its first, and the item shown, by its text. A window without
    // the list always shows "Nessuna traduzione".
    virtual void aggiungiTabellaBraille(const std::string& nome);
    virtual std::string tabellaBraille() const;
    virtual void impostaTabellaBraille(const std::string& nome);
    // The list's items after "Nessuna traduzione" replaced by `nomi`, in one go, `mostrata` shown
    // (the first item when it is not among them); the focus stays where it is.
    virtual void impostaTabelleBraille(const std::vector<std::string>& nomi,
                                       const std::string& mostrata);

    // The guided recognition of the embosser's code, where the window has it: a small modal box
    // that asks `domanda` (after `avviso`, what was wrong with the last answer, when not empty)
    // and gives the line typed; nullopt when the user cancels. A window without it answers
    // nullopt.
    virtual std::optional<std::string> chiediCella(const std::string& domanda,
                                                   const std::string& avviso);

    // The controls of the braille pages' numbers, which stand beside the list of braille tables.
    // A window without them keeps what it is given, so that the settings go back as they came.
    virtual NumerazioneFinestra numerazione() const { return numerazione_; }
    virtual void impostaNumerazione(const NumerazioneFinestra& n) { numerazione_ = n; }

private:
    NumerazioneFinestra numerazione_;
};

}  // namespace velmarin
