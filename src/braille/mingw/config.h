/* liblouis's configuration for the mingw-w64 build, in place of the one its configure writes:
   the library's own C files need only its version and the C99 library that mingw-w64 has. */
#ifndef VELMARIN_LOUIS_CONFIG_H
#define VELMARIN_LOUIS_CONFIG_H

#define PACKAGE_VERSION VELMARIN_LOUIS_VERSIONE
#define WIDECHARS_ARE_UCS4 1
/* Never used on Windows (the tables are indexed by Velmarin), but the C files name it. */
#define TABLESDIR "tables"

#endif
