# What the browser build takes from the machine: only the header-only libraries it needs, each
# copied alone into the build tree (the host's /usr/include as a whole breaks the wasm build).
set(TAPLINE_HOST_INCLUDE "/usr/include" CACHE PATH "Where the host's header-only libraries are")
set(TAPLINE_WEB_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
foreach(header_dir nlohmann stb)
  if(NOT EXISTS ${TAPLINE_HOST_INCLUDE}/${header_dir})
    message(FATAL_ERROR "${TAPLINE_HOST_INCLUDE}/${header_dir} is missing: run scripts/setup")
  endif()
  file(COPY ${TAPLINE_HOST_INCLUDE}/${header_dir} DESTINATION ${TAPLINE_WEB_INCLUDE})
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${TAPLINE_WEB_INCLUDE})
# The page runs on one thread (see platform/threads.h).
add_library(Threads::Threads INTERFACE IMPORTED)
include_directories(SYSTEM ${TAPLINE_WEB_INCLUDE})

# Loaders report bad JSON by catching the library's exceptions, so they must be caught here too.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
# -O2: as fast in the browser as -O3 here, smaller, and quicker to build.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-O2" CACHE STRING "" FORCE)
