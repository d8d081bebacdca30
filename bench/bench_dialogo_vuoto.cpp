// The peer of the start-up figure: an empty QDialog, from process start to its first paint.
#include <QApplication>
#include <QDialog>

#include "PrimoDisegno.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    velmarin::bench::installaSondaPrimoDisegno();
    QDialog dialogo;
    dialogo.show();
    return app.exec();
}
