# Keeps the core library free of the toolkit and of OpenGL: every FLTK and GL
# header name gets a stand-in under the build folder that stops the compile
# with an error, and the core (only the core) searches those stand-ins first.
# A core file that includes <FL/...> or <GL/...>, directly or through one of
# its headers, therefore fails to build, naming the file.
function(photorelief_guard_core_includes target)
  set(guard_dir ${CMAKE_BINARY_DIR}/core-include-guard)
  foreach(sub FL GL)
    find_path(system_${sub}_dir NAMES ${sub} PATHS /usr/include /usr/local/include NO_DEFAULT_PATH)
    set(headers "")
    if(system_${sub}_dir)
      file(GLOB headers LIST_DIRECTORIES false RELATIVE ${system_${sub}_dir}/${sub} ${system_${sub}_dir}/${sub}/*)
    endif()
    # Names used even when the packages are not installed (headless builds).
    if(sub STREQUAL "FL")
      list(APPEND headers Fl.H Fl_Window.H Fl_Gl_Window.H gl.h glu.h fl_ask.H fl_draw.H)
    else()
      list(APPEND headers gl.h glu.h glext.h glx.h)
    endif()
    list(REMOVE_DUPLICATES headers)
    foreach(h ${headers})
      set(stand_in ${guard_dir}/${sub}/${h})
      if(NOT EXISTS ${stand_in})
        file(WRITE ${stand_in}
          "#error \"core files (base/, grid/, solver/, io/, scissors/, illumination/ except *_ui.cpp) must not include toolkit or GL headers: <${sub}/${h}>\"\n")
      endif()
    endforeach()
  endforeach()
  target_include_directories(${target} BEFORE PRIVATE ${guard_dir})
  set(PHOTORELIEF_CORE_INCLUDE_GUARD ${guard_dir} PARENT_SCOPE)
endfunction()
