# The compiler flags of the fuzz configuration (-DTAPLINE_FUZZ_TARGETS=ON, made by fuzz/suite.cmake
# with clang). Undefined behaviour stops the run like a crash, so the fuzzer keeps the input that
# caused it. Every library is compiled alike (one precompiled header fits all); only the targets
# link the fuzzer's main. Line tables (-g1) are all a finding's stack needs, and they compile the
# game a sixth faster than full debug information.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the fuzz targets need clang++ (libFuzzer); configure with "
                      "-DCMAKE_CXX_COMPILER=clang++")
endif()
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
check_cxx_source_compiles(
  "extern \"C\" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }"
  TAPLINE_HAVE_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT TAPLINE_HAVE_LIBFUZZER)
  message(FATAL_ERROR "clang cannot link libFuzzer: install libclang-rt-14-dev (bash scripts/setup)")
endif()
set(TAPLINE_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
add_compile_options(-g1 -O1 -fno-omit-frame-pointer ${TAPLINE_FUZZ_SANITIZERS}
  -fsanitize=fuzzer-no-link)
add_link_options(${TAPLINE_FUZZ_SANITIZERS})
