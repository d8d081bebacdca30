// Start-up to first paint of the real program: the Qt start-up the program runs, with the probe
// installed as the application object is made.
#include "AvvioQt.h"
#include "PrimoDisegno.h"

namespace {
void installaSonda() { velmarin::bench::installaSondaPrimoDisegno(); }
}  // namespace
Q_COREAPP_STARTUP_FUNCTION(installaSonda)

int main(int argc, char** argv) { return velmarin::avviaVelmarin(argc, argv); }
