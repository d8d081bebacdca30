/* Forced into liblouis's C files on Windows: the file names that Velmarin hands the library are
   UTF-8, and the C library's fopen, stat and opendir take them in the ANSI code page, where a
   folder such as "Università" of a user with another code page cannot be named. These take
   UTF-8 and call the wide functions. */
#ifndef VELMARIN_LOUIS_FILE_UTF8_H
#define VELMARIN_LOUIS_FILE_UTF8_H

#include <dirent.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VelmarinCartellaUtf8 VelmarinCartellaUtf8;

FILE *velmarin_louis_fopen(const char *nome, const char *modo);
int velmarin_louis_stat(const char *nome, struct stat *info);
VelmarinCartellaUtf8 *velmarin_louis_opendir(const char *nome);
struct dirent *velmarin_louis_readdir(VelmarinCartellaUtf8 *cartella);
int velmarin_louis_closedir(VelmarinCartellaUtf8 *cartella);

#ifdef __cplusplus
}
#else
/* Function-like, so that "struct stat" keeps its name. */
#define fopen(n, m) velmarin_louis_fopen(n, m)
#define stat(n, i) velmarin_louis_stat(n, i)
#define DIR VelmarinCartellaUtf8
#define opendir(n) velmarin_louis_opendir(n)
#define readdir(c) velmarin_louis_readdir(c)
#define closedir(c) velmarin_louis_closedir(c)
#endif

#endif
