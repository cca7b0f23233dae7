# The C libraries the importer needs, built for the browser from Debian's own source packages
# (scripts/web fetches them with apt-get source): aubio for the analysis, libogg and libvorbis
# for encoding the music. Each is a static library of its C files, with the few settings its
# own build would have worked out written here instead.
set(TAPLINE_WEB_SOURCES "" CACHE PATH
  "Where Debian's aubio, libogg and libvorbis sources are unpacked (scripts/web fetches them)")
set(aubio_dir ${TAPLINE_WEB_SOURCES}/aubio-0.4.9)
set(ogg_dir ${TAPLINE_WEB_SOURCES}/libogg-1.3.5)
set(vorbis_dir ${TAPLINE_WEB_SOURCES}/libvorbis-1.3.7)
foreach(dir ${aubio_dir} ${ogg_dir} ${vorbis_dir})
  if(NOT EXISTS ${dir})
    message(FATAL_ERROR "${dir} is missing: run scripts/web, which fetches Debian's sources")
  endif()
endforeach()
enable_language(C)

# libogg: the one header its configure script writes.
set(ogg_include ${CMAKE_BINARY_DIR}/third_party/ogg/include)
file(WRITE ${ogg_include}/ogg/config_types.h
  "#ifndef __CONFIG_TYPES_H__\n#define __CONFIG_TYPES_H__\n#include <stdint.h>\n"
  "typedef int16_t ogg_int16_t;\ntypedef uint16_t ogg_uint16_t;\n"
  "typedef int32_t ogg_int32_t;\ntypedef uint32_t ogg_uint32_t;\n"
  "typedef int64_t ogg_int64_t;\ntypedef uint64_t ogg_uint64_t;\n#endif\n")
add_library(web_ogg STATIC ${ogg_dir}/src/bitwise.c ${ogg_dir}/src/framing.c)
target_include_directories(web_ogg SYSTEM PUBLIC ${ogg_dir}/include ${ogg_include})

# libvorbis and libvorbisenc (the decoder programs and tuning tools left out).
file(GLOB vorbis_sources ${vorbis_dir}/lib/*.c)
list(REMOVE_ITEM vorbis_sources ${vorbis_dir}/lib/barkmel.c ${vorbis_dir}/lib/psytune.c
  ${vorbis_dir}/lib/tone.c ${vorbis_dir}/lib/vorbisfile.c)
add_library(web_vorbis STATIC ${vorbis_sources})
target_include_directories(web_vorbis SYSTEM PUBLIC ${vorbis_dir}/include
  PRIVATE ${vorbis_dir}/lib)
target_link_libraries(web_vorbis PUBLIC web_ogg)
target_compile_options(web_vorbis PRIVATE -w)

# aubio in single precision with its own FFT (Ooura's); its file reading and writing (io/) and
# the sampler that uses them are left out: the page decodes the audio.
file(GLOB_RECURSE aubio_sources ${aubio_dir}/src/*.c)
list(FILTER aubio_sources EXCLUDE REGEX "/src/(io|synth)/")
add_library(web_aubio STATIC ${aubio_sources})
# aubio's headers include each other as <aubio/...>-less names from src/; the game includes
# <aubio/aubio.h>, so src/ is also offered under the name aubio.
set(aubio_include ${CMAKE_BINARY_DIR}/third_party/aubio/include)
file(MAKE_DIRECTORY ${aubio_include})
file(CREATE_LINK ${aubio_dir}/src ${aubio_include}/aubio SYMBOLIC)
target_include_directories(web_aubio SYSTEM PUBLIC ${aubio_include} PRIVATE ${aubio_dir}/src)
target_compile_definitions(web_aubio PRIVATE HAVE_STDLIB_H=1 HAVE_STDIO_H=1 HAVE_MATH_H=1
  HAVE_STRING_H=1 HAVE_ERRNO_H=1 HAVE_LIMITS_H=1 HAVE_STDARG_H=1 HAVE_C99_VARARGS_MACROS=1
  HAVE_MEMCPY_HACKS=1)
target_compile_options(web_aubio PRIVATE -w)

set_target_properties(web_ogg web_vorbis web_aubio PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)

# The names the importer's libraries link on the desktop.
add_library(PkgConfig::VORBIS ALIAS web_vorbis)
add_library(PkgConfig::AUBIO ALIAS web_aubio)
