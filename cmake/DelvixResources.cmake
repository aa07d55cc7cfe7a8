# Resource scripts compiled by os2rc (os2/rc).
#
# delvix_resource_module(NAME SOURCES a.rc [b.rc ...] [INCLUDE dir ...])
#   Builds NAME.dll in the install source: an ELF shared object that holds
#   only the resources of the scripts (all of them form one module, so a
#   layout script and a language's string table make one language module).
#   Loaded with DosLoadModule("NAME").
#
# delvix_program_resources(TARGET SOURCES x.rc ... [INCLUDE dir ...])
#   Compiles the scripts into TARGET itself; the program finds them with
#   module handle 0.
#
# Scripts see the OS/2 headers (os2wincon.h for the window constants) and
# their own directory; INCLUDE adds directories. Every file a script reads is
# recorded in a depfile, so editing a script, a header or a bitmap rebuilds.

function(_delvix_compile_resources out_var stem program)
  cmake_parse_arguments(R "" "" "SOURCES;INCLUDE" ${ARGN})
  if(NOT R_SOURCES)
    message(FATAL_ERROR "resource ${stem}: no SOURCES given")
  endif()
  set(scripts "")
  foreach(src IN LISTS R_SOURCES)
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND scripts "${abs}")
  endforeach()
  set(include_args "-I${DELVIX_OS2_INCLUDE}")
  foreach(dir IN LISTS R_INCLUDE)
    get_filename_component(abs "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND include_args "-I${abs}")
  endforeach()
  set(mode "")
  if(program)
    set(mode "--program")
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${stem}_resources.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND os2rc ${mode} ${include_args} -o "${out}" -d "${out}.d" ${scripts}
    DEPENDS os2rc ${scripts}
    DEPFILE "${out}.d"
    COMMENT "Compiling resources of ${stem}"
    VERBATIM)
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(delvix_resource_module name)
  _delvix_compile_resources(generated "${name}" FALSE ${ARGN})
  add_library(${name} MODULE "${generated}")
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".dll"
    OUTPUT_NAME "${name}"
    LIBRARY_OUTPUT_DIRECTORY "${DELVIX_DIST_DIR}")
endfunction()

function(delvix_program_resources target)
  _delvix_compile_resources(generated "${target}" TRUE ${ARGN})
  target_sources(${target} PRIVATE "${generated}")
endfunction()
