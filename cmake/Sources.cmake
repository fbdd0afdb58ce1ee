# Source lists are globs so that a new file needs no CMake edit; the
# CONFIGURE_DEPENDS check re-runs the configure step when files come or go.

# qx_glob(<var> <pattern>...): the matching files, relative to the source root.
function(qx_glob var)
  set(patterns)
  foreach(p IN LISTS ARGN)
    list(APPEND patterns "${CMAKE_SOURCE_DIR}/${p}")
  endforeach()
  file(GLOB found CONFIGURE_DEPENDS ${patterns})
  list(SORT found)
  set(${var} "${found}" PARENT_SCOPE)
endfunction()

# qx_static_library(<name> <pattern>...): a static library of the matching
# sources, or no target at all while the folders are still empty; users test
# for it with if(TARGET <name>) or link it through qx_link_present.
function(qx_static_library name)
  qx_glob(sources ${ARGN})
  # A tool's main.cpp is its program, never part of a library.
  list(FILTER sources EXCLUDE REGEX "/tools/[^/]+/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    qx_warnings(${name})
  else()
    message(STATUS "${name}: no sources yet, not built")
  endif()
endfunction()

# qx_link_present(<target> <lib>...): links those of the libraries that exist.
function(qx_link_present target)
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib})
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()
endfunction()

function(qx_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
