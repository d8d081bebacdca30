/* libzip's configuration for the mingw-w64 build, in place of the one its CMake writes: the
   C library that mingw-w64 has, zlib's deflate, no other compression and no encryption (the
   readers refuse an encrypted part before reading it). */
#ifndef VELMARIN_ZIP_CONFIG_H
#define VELMARIN_ZIP_CONFIG_H
#ifndef _HAD_ZIPCONF_H
#include "zipconf.h"
#endif
#define HAVE__CLOSE
#define HAVE__DUP
#define HAVE__FDOPEN
#define HAVE__FILENO
#define HAVE__SETMODE
#define HAVE__SNPRINTF
#define HAVE__STRDUP
#define HAVE__STRICMP
#define HAVE__STRTOI64
#define HAVE__STRTOUI64
#define HAVE__UMASK
#define HAVE__UNLINK
#define HAVE_FILENO
#define HAVE_FSEEKO
#define HAVE_FTELLO
#define HAVE_SETMODE
#define HAVE_SNPRINTF
#define HAVE_STRCASECMP
#define HAVE_STRDUP
#define HAVE_STRICMP
#define HAVE_STRTOLL
#define HAVE_STRTOULL
#define HAVE_STDBOOL_H
#define HAVE_STRINGS_H
#define HAVE_UNISTD_H
#define SIZEOF_OFF_T 8
#define SIZEOF_SIZE_T 8
#define HAVE_DIRENT_H
#define PACKAGE "libzip"
#define VERSION VELMARIN_ZIP_VERSIONE
#endif
