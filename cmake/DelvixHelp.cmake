# Help files compiled by os2hlp (os2/help) from help sources.
#
# delvix_help_file(NAME SOURCES a.hsrc [b.hsrc ...] [OUTPUT_DIRECTORY dir])
#   Compiles the sources, in the order given, into one help file NAME.hlp in
#   the install source (or in OUTPUT_DIRECTORY, for help files of tests). A
#   source error fails the build with the file and line.
function(delvix_help_file name)
  cmake_parse_arguments(H "" "OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
  if(NOT H_SOURCES)
    message(FATAL_ERROR "help file ${name}: no SOURCES given")
  endif()
  set(sources "")
  foreach(src IN LISTS H_SOURCES)
    get_filename_component(abs "${src}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND sources "${abs}")
  endforeach()
  set(dir "${DELVIX_DIST_DIR}")
  if(H_OUTPUT_DIRECTORY)
    set(dir "${H_OUTPUT_DIRECTORY}")
  endif()
  set(out "${dir}/${name}.hlp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
    COMMAND os2hlp -o "${out}" ${sources}
    DEPENDS os2hlp ${sources}
    COMMENT "Compiling help file ${name}.hlp"
    VERBATIM)
  add_custom_target(${name}_help ALL DEPENDS "${out}")
endfunction()
