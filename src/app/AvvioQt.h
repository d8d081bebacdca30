// Start of the Qt program: the command line, the application object, Qt's Italian texts, the
// window and the commands.
#pragma once

class QCoreApplication;

namespace velmarin {

// Installs Qt's own Italian translations, so that standard buttons read "Annulla" and the like.
void installaTraduzioniQt(QCoreApplication& app);

int avviaVelmarin(int argc, char** argv);

}  // namespace velmarin
