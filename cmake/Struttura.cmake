# The shape of the code, held by the build: the logic (the commands, the command line, sending,
# settings, the table, the seams of the boxes) links no toolkit and no window system, so that a
# Qt or Win32 header cannot even be found from its sources. The windows bind it from src/qt and
# src/win32.

# What only a window may link.
set(VELMARIN_SOLO_FINESTRE
  "^Qt[0-9]*::" "^Fontconfig::" "^(user32|gdi32|comctl32|comdlg32|shell32|ole32|oleacc|uxtheme)$")

function(velmarin_raccogli_collegati target uscita)
  set(visti ${${uscita}})
  foreach(proprieta LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(collegati ${target} ${proprieta})
    if(NOT collegati)
      continue()
    endif()
    foreach(c ${collegati})
      if(c IN_LIST visti)
        continue()
      endif()
      list(APPEND visti ${c})
      if(TARGET ${c})
        velmarin_raccogli_collegati(${c} visti)
      endif()
    endforeach()
  endforeach()
  set(${uscita} ${visti} PARENT_SCOPE)
endfunction()

# velmarin_verifica_logica(TARGET...): a fatal error for any of them that links, however
# indirectly, what only a window may link.
function(velmarin_verifica_logica)
  foreach(target ${ARGN})
    set(collegati "")
    velmarin_raccogli_collegati(${target} collegati)
    foreach(c ${collegati})
      foreach(vietato ${VELMARIN_SOLO_FINESTRE})
        if(c MATCHES "${vietato}")
          message(FATAL_ERROR "${target} links ${c}: the logic takes no toolkit and no window "
            "system; what needs one belongs in src/qt or src/win32.")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
