# Included by the main build: builds the fuzz targets with clang as a project of their own (they
# cannot share the main build's compiler) and runs each for a few seconds as a test, so that a
# reader's regression fails the suite. Seeds and findings: see scripts/fuzz.
include(ExternalProject)
find_program(TAPLINE_CLANGXX NAMES clang++ clang++-14)
if(NOT TAPLINE_CLANGXX)
  message(FATAL_ERROR "the fuzz targets need clang++ with libFuzzer (Debian: clang "
                      "libclang-rt-14-dev; bash scripts/setup installs them), or configure with "
                      "-DTAPLINE_FUZZ=OFF")
endif()

ExternalProject_Add(fuzz_targets
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/fuzz
  BINARY_DIR ${PROJECT_BINARY_DIR}/fuzz
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${TAPLINE_CLANGXX}
    -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
  # Its own make follows the game sources it compiles.
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")

if(TAPLINE_TESTS)
  file(GLOB fuzz_targets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  foreach(file ${fuzz_targets})
    get_filename_component(name ${file} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${name})
    add_test(NAME fuzz.${name}
      COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fuzz --in-suite ${PROJECT_BINARY_DIR} ${name})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 120)
  endforeach()
endif()
