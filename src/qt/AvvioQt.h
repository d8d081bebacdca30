// Start of the Qt program: the command line, the application object, Qt's Italian texts, the
// window and the commands.
#pragma once

#include <string>
#include <vector>

class QCoreApplication;

namespace velmarin {

class Braille;
class FormStampa;
class QtFormStampa;

// Shows the window after Form_Load and, once it is on the screen, sends the files given at start
// (a file manager's "Open with"), each as if it had been chosen in "Carica File".
void mostraFinestra(QtFormStampa& finestra, FormStampa& form,
                    const std::vector<std::string>& file);

// Once the window has painted itself, looks for the braille tables on a thread of their own and
// fills the list with them on the window's thread (FormStampa::RiempiElencoBraille).
void riempiElencoBrailleDopoIlPrimoDisegno(QtFormStampa& finestra, FormStampa& form,
                                          Braille& braille);

// Installs Qt's own Italian translations, so that standard buttons read "Annulla" and the like.
void installaTraduzioniQt(QCoreApplication& app);

// The user's documents folder, where "Carica File" first opens for an installed copy: XDG's
// DOCUMENTS folder when it is there, else the home folder.
std::string cartellaDocumenti();

int avviaVelmarin(int argc, char** argv);

}  // namespace velmarin
