# The build's two list makers. Sources are found, never listed, so that a file cannot drop out of
# a list in a merge: a new .cpp joins its folder's library (or test program) by itself, and the
# build configures again when a file comes or goes.

# tapline_library(NAME [FOLDERS dir...] [SOURCES file...] [EXCEPT file...]
#                 [PUBLIC lib...] [PRIVATE lib...])
# A static library of every .cpp in its folders (the current one when none is named; a subfolder
# is a library of its own unless it is named). SOURCES lists the files instead, for a folder that
# holds two libraries; EXCEPT leaves files out. main.cpp and *_main.cpp are programs' mains and
# never join a library.
function(tapline_library name)
  cmake_parse_arguments(L "" "" "FOLDERS;SOURCES;EXCEPT;PUBLIC;PRIVATE" ${ARGN})
  if(L_SOURCES)
    set(sources ${L_SOURCES})
  else()
    if(NOT L_FOLDERS)
      set(L_FOLDERS .)
    endif()
    set(sources "")
    foreach(folder ${L_FOLDERS})
      cmake_path(ABSOLUTE_PATH folder NORMALIZE)
      string(REGEX REPLACE "/$" "" folder ${folder})
      file(GLOB found CONFIGURE_DEPENDS ${folder}/*.cpp)
      list(APPEND sources ${found})
    endforeach()
    list(FILTER sources EXCLUDE REGEX "/(main|[^/]*_main)\\.cpp$")
    foreach(file ${L_EXCEPT})
      get_filename_component(file ${file} ABSOLUTE)
      list(REMOVE_ITEM sources ${file})
    endforeach()
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
endfunction()

# Every target defined in DIR and the folders below it.
function(tapline_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tapline_targets_below(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()
