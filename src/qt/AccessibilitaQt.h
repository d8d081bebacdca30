// What screen readers are told about the Qt window beyond Qt's own accessibility interfaces: the
// main window as the application's window, text boxes whose whole value is spoken, the lists'
// items and access keys, and the text of a box as what has the focus when it opens.
#pragma once

class QComboBox;
class QLabel;
class QString;

namespace velmarin {

// Installs the accessibility factory once per process; call it before any of the window's
// widgets is made (Qt keeps the first interface it hands out for a widget).
void installaAccessibilitaQt();

// Makes the text of a box the box's first stop for the focus, told to screen readers as a
// read-only text: a braille display shows the focused object, and the buttons of a box say
// nothing of what it asks or reports. Call it before the box is shown; Tab goes on to the buttons,
// and Enter and Esc still reach the box. A text that changes while shown is not selectable.
void testoInEvidenza(QLabel* testo, bool selezionabile = true);

// Shows a new text in a box's text (one made by testoInEvidenza) and tells screen readers nothing
// of it: a focusable label would tell them of every change of its text itself, however often.
void mostraTestoInEvidenza(QLabel* testo, const QString& mostrato);

// Tells screen readers of the new text of a box's text (one made by testoInEvidenza), which they
// speak and a braille display shows as they did the first. The label may go on changing its own
// text meanwhile: screen readers are told only of this one.
void nuovoTestoInEvidenza(QLabel* testo, const QString& nuovo);

// Whether a screen reader has had the text told last. It is handed out once a screen reader asks
// for the news of it, so that a focus read in between speaks the one before, not this one twice;
// a text told anew before that would be lost.
bool testoInEvidenzaLetto(const QLabel* testo);

// Tells screen readers of the item a closed combo box now shows, as the item that has the focus
// in its list. Qt 6.4 says nothing of it, and Orca 43 then says nothing when the arrows move it.
void annunciaVoceElenco(QComboBox* combo);

}  // namespace velmarin
