// windows.h as the program includes it: without the min and max macros, and without the
// GetOpenFileName macro, which would rename the chooser seam's member wherever both are seen.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commdlg.h>
#undef GetOpenFileName
