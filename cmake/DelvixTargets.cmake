# Helpers shared by the subsystem CMake files.

# Program code sees the OS/2 headers only; the layer's own parts also see the
# layer-internal header directory.
set(DELVIX_OS2_INCLUDE "${CMAKE_SOURCE_DIR}/os2/include")
set(DELVIX_LAYER_INCLUDE "${CMAKE_SOURCE_DIR}/os2/layer")

# delvix_test(NAME SOURCES... [LIBS ...]): a GoogleTest binary registered with CTest.
# Tests build outside the install source, each case runs as its own process.
function(delvix_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
    BUILD_RPATH "${DELVIX_DIST_DIR}")
  target_compile_definitions(${name} PRIVATE
    DELVIX_TEST_SCRATCH="${CMAKE_BINARY_DIR}/scratch"
    DELVIX_DIST_DIR="${DELVIX_DIST_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}."
    PROPERTIES ENVIRONMENT "DELVIX_QUIET=1;QT_QPA_PLATFORM=offscreen")
endfunction()
