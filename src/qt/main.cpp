#include "AvvioQt.h"

int main(int argc, char** argv) { return velmarin::avviaVelmarin(argc, argv); }
