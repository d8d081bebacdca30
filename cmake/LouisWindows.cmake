# liblouis for the Windows build, from Debian's source package of the very version that the Linux
# build links (scripts/sorgenti-debian.sh fetches, checks and unpacks it into a cache outside the
# tree). Its nine C files are compiled here with a configuration header of Velmarin's own:
# liblouis's configure takes minutes under mingw, needs gnulib built first and makes a libtool
# DLL without its .def; here the library is one static target, built in parallel with the rest,
# linked into the exe, and its file names go through UTF-8 wide-character calls
# (src/file/louis/FileUtf8.h).
enable_language(C)

include(${CMAKE_SOURCE_DIR}/cmake/SorgentiDebian.cmake)
velmarin_sorgente_debian(liblouis liblouis-dev liblouis/liblouis.h.in sorgenti
  VELMARIN_LOUIS_SORGENTI)
file(STRINGS ${sorgenti}/configure.ac ac_init REGEX "^AC_INIT\\(" LIMIT_COUNT 1)
string(REGEX MATCH "\\[Liblouis\\], \\[([0-9.]+)\\]" _ "${ac_init}")
set(VELMARIN_LOUIS_VERSIONE ${CMAKE_MATCH_1})
if(VELMARIN_LOUIS_VERSIONE STREQUAL "")
  message(FATAL_ERROR "no version in ${sorgenti}/configure.ac")
endif()
set(VELMARIN_LOUIS_SORGENTE_VERIFICATA ${sorgenti} CACHE INTERNAL "")
set(VELMARIN_TABELLE_LOUIS_SORGENTE ${sorgenti}/tables CACHE INTERNAL "")

# Debian builds its library with 4-byte characters (--enable-ucs4), so does this one.
set(WIDECHAR_TYPE "unsigned int")
configure_file(${sorgenti}/liblouis/liblouis.h.in ${CMAKE_BINARY_DIR}/louis/liblouis.h @ONLY)

set(file_louis compileTranslationTable.c lou_translateString.c lou_backTranslateString.c
  commonTranslationFunctions.c metadata.c pattern.c logging.c utils.c maketable.c)
list(TRANSFORM file_louis PREPEND ${sorgenti}/liblouis/)
add_library(velmarin_louis_file STATIC ${CMAKE_SOURCE_DIR}/src/file/louis/FileUtf8.cpp)
target_include_directories(velmarin_louis_file PUBLIC ${CMAKE_SOURCE_DIR}/src/file/louis)
target_link_libraries(velmarin_louis_file PRIVATE velmarin_testo)
add_library(louis STATIC ${file_louis})
target_include_directories(louis SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/louis
  PRIVATE ${CMAKE_SOURCE_DIR}/src/braille/mingw ${sorgenti}/liblouis)
target_compile_definitions(louis PRIVATE VELMARIN_LOUIS_VERSIONE="${VELMARIN_LOUIS_VERSIONE}")
# Someone else's code: its warnings are not this build's to fix.
target_compile_options(louis PRIVATE -w -include FileUtf8.h)
target_link_libraries(louis PRIVATE velmarin_louis_file)

# The tables in a "tables" folder beside a program that translates, as the installation puts
# them: liblouis's tables folder without its build files.
function(velmarin_tabelle_accanto target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${VELMARIN_TABELLE_LOUIS_SORGENTE}
      $<TARGET_FILE_DIR:${target}>/tables
    COMMAND ${CMAKE_COMMAND} -E rm -f $<TARGET_FILE_DIR:${target}>/tables/Makefile.am
      $<TARGET_FILE_DIR:${target}>/tables/Makefile.in
    VERBATIM)
endfunction()
