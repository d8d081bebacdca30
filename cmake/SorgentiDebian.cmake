# Debian's source packages for the Windows build, at the very versions the Linux build links:
# scripts/sorgenti-debian.sh fetches, checks and unpacks them into a cache outside the tree.
find_program(VELMARIN_DPKG_QUERY dpkg-query REQUIRED)

# The unpacked, checked source of Debian's `sorgente` package at the source version of the Linux
# build's `binario`, in `variabile`; `file` must be in it. A mismatch fails the configure. A
# folder already unpacked may be named by the cache variable VELMARIN_<SORGENTE>_SORGENTI, or by
# the one given after `variabile`. SENZA_DIFF_DEBIAN, for a package whose Debian packaging tarball
# the archive has lost: its original tarball, checked against the signed .dsc, without Debian's
# changes (scripts/sorgenti-debian.sh --senza-diff-debian).
function(velmarin_sorgente_debian sorgente binario file variabile)
  set(altri ${ARGN})
  set(senza_diff "")
  if(SENZA_DIFF_DEBIAN IN_LIST altri)
    list(REMOVE_ITEM altri SENZA_DIFF_DEBIAN)
    set(senza_diff --senza-diff-debian)
  endif()
  execute_process(COMMAND ${VELMARIN_DPKG_QUERY} -W -f=\${source:Version} ${binario}
    OUTPUT_VARIABLE linux RESULT_VARIABLE esito ERROR_QUIET)
  if(NOT esito EQUAL 0 OR linux STREQUAL "")
    message(FATAL_ERROR "${binario} is not installed: the Windows build takes the version of "
      "${sorgente} that the Linux build links (scripts/dipendenze.sh)")
  endif()
  string(TOUPPER "VELMARIN_${sorgente}_SORGENTI" opzione)
  if(altri)
    list(GET altri 0 opzione)
  endif()
  set(${opzione} "" CACHE PATH
    "Debian's ${sorgente} source, unpacked (empty: fetched by scripts/sorgenti-debian.sh)")
  set(cartella "${${opzione}}")
  if(NOT cartella)
    execute_process(
      COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/sorgenti-debian.sh ${senza_diff} ${sorgente} ${linux}
      OUTPUT_VARIABLE cartella OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE esito)
    if(NOT esito EQUAL 0)
      message(FATAL_ERROR "Debian's source of ${sorgente} ${linux} could not be fetched "
        "(scripts/sorgenti-debian.sh, above)")
    endif()
  endif()
  if(NOT EXISTS ${cartella}/.verificato OR NOT EXISTS ${cartella}/${file})
    message(FATAL_ERROR "${cartella} is not a source of ${sorgente} checked by "
      "scripts/sorgenti-debian.sh")
  endif()
  file(STRINGS ${cartella}/.verificato debian LIMIT_COUNT 1)
  if(NOT debian STREQUAL linux)
    message(FATAL_ERROR "${sorgente}'s source is version ${debian}, the Linux library ${linux}: "
      "the Windows build must work as the Linux one does")
  endif()
  if(EXISTS ${cartella}/.debian-sorgente/senza-diff-debian)
    if(NOT senza_diff)
      message(FATAL_ERROR "${cartella} lacks Debian's changes to ${sorgente}, which this build "
        "does not accept")
    endif()
    message(STATUS "${sorgente} ${debian} from ${cartella}, without Debian's packaging tarball, "
      "missing from the archive")
  else()
    message(STATUS "${sorgente} ${debian} from ${cartella}")
  endif()
  set(${variabile} ${cartella} PARENT_SCOPE)
endfunction()
