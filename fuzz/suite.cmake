# Included by the main build: builds the fuzz targets in a clang configuration of this same tree
# (they cannot share the main build's compiler), and runs each for a few seconds as a test, so
# that a reader's regression fails the suite. Seeds and findings: see scripts/fuzz.
include(ExternalProject)
find_program(TAPLINE_CLANGXX NAMES clang++ clang++-14)
if(NOT TAPLINE_CLANGXX)
  message(FATAL_ERROR "the fuzz targets need clang++ with libFuzzer (Debian: clang "
                      "libclang-rt-14-dev; bash scripts/setup installs them), or configure with "
                      "-DTAPLINE_FUZZ=OFF")
endif()

# Only the fuzz targets and the libraries under them are built; make's own call shares the main
# build's job count.
if(CMAKE_GENERATOR MATCHES "Make")
  set(fuzz_build $(MAKE) fuzz_targets)
else()
  set(fuzz_build ${CMAKE_COMMAND} --build <BINARY_DIR> --target fuzz_targets)
endif()
# Debug: the readers' assertions stay on while they are fuzzed.
ExternalProject_Add(fuzz_targets
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${PROJECT_BINARY_DIR}/fuzz/build
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${TAPLINE_CLANGXX} -DCMAKE_BUILD_TYPE=Debug
    -DTAPLINE_FUZZ_TARGETS=ON -DTAPLINE_TESTS=OFF -DTAPLINE_BENCHMARKS=OFF
    -DTAPLINE_FUZZ_OUTPUT_DIR=${PROJECT_BINARY_DIR}/fuzz
    -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
  # Its own build follows the game sources it compiles.
  BUILD_COMMAND ${fuzz_build}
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
