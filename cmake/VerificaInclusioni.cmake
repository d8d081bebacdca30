# cmake -DSORGENTI=<src> -P VerificaInclusioni.cmake: fails when a file includes a platform's or a
# toolkit's header outside the folders that are that platform's edge. The logic's own target
# cannot find Qt's headers; this also holds it to <windows.h>, which the Windows compiler always
# finds.
set(regole
  # header pattern => folders (or files) where it may appear
  "<Q[A-Za-z]*> => qt"
  "<fontconfig/ => qt"
  "<cups/ => printing"
  "<windows\\.h> => testo file printing win32 terminal/TerminaleSistema.cpp"
  "\"Win32\\.h\" => win32"
  "<liblouis\\.h> => braille/Louis.cpp"
  "<(commdlg|commctrl|oleacc|shellapi|shlobj|winspool)\\.h> => win32 printing")
file(GLOB_RECURSE file_sorgenti RELATIVE ${SORGENTI} ${SORGENTI}/*.h ${SORGENTI}/*.cpp)
set(errori "")
foreach(f ${file_sorgenti})
  file(STRINGS ${SORGENTI}/${f} inclusioni REGEX "^[ \t]*#[ \t]*include")
  foreach(regola ${regole})
    string(FIND "${regola}" " => " freccia)
    string(SUBSTRING "${regola}" 0 ${freccia} intestazione)
    math(EXPR dopo "${freccia} + 4")
    string(SUBSTRING "${regola}" ${dopo} -1 ammessi)
    string(REPLACE " " ";" ammessi "${ammessi}")
    foreach(riga ${inclusioni})
      if(NOT riga MATCHES "${intestazione}")
        continue()
      endif()
      set(ammesso FALSE)
      foreach(a ${ammessi})
        if(f STREQUAL a OR f MATCHES "^${a}/")
          set(ammesso TRUE)
        endif()
      endforeach()
      if(NOT ammesso)
        string(APPEND errori "  src/${f}: ${riga}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(errori)
  message(FATAL_ERROR "platform or toolkit headers outside their edge:\n${errori}")
endif()
message(STATUS "${CMAKE_CURRENT_LIST_FILE}: every platform header stays at its edge")
