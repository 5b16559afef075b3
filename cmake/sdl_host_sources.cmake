# The SDL host's sources for the platform being built. A file ending in
# _windows.cpp or _none.cpp is Windows' counterpart of the file of the same
# name without that ending (quit_signals_windows.cpp for quit_signals.cpp,
# x11_window_none.cpp for x11_window.cpp): a Windows build takes the
# counterpart in its place, a Linux build the file itself. Every other file
# is shared.
function(pobo_sdl_host_sources out)
  file(GLOB all CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/hosts/sdl/*.cpp)
  set(chosen)
  foreach(source ${all})
    if(source MATCHES "_(windows|none)\\.cpp$")
      set(wanted ${WIN32})
    else()
      string(REGEX REPLACE "\\.cpp$" "" base "${source}")
      set(wanted TRUE)
      if(WIN32 AND (EXISTS ${base}_windows.cpp OR EXISTS ${base}_none.cpp))
        set(wanted FALSE)
      endif()
    endif()
    if(wanted)
      list(APPEND chosen ${source})
    endif()
  endforeach()
  set(${out} ${chosen} PARENT_SCOPE)
endfunction()
