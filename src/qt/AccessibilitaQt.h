// What screen readers are told about the Qt window beyond Qt's own accessibility interfaces: the
// main window as the application's window, and text boxes whose whole value is spoken.
#pragma once

namespace velmarin {

// Installs the accessibility factory once per process; call it before any of the window's
// widgets is made (Qt keeps the first interface it hands out for a widget).
void installaAccessibilitaQt();

}  // namespace velmarin
