# Shared build rules: every target gets the same warnings and, when asked, the sanitizers.

function(fv_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(FV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(FV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Line tables are all a sanitizer's report needs (file, line, function); full debug information
  # made every object twice as large and the test programs slow to link.
  set(CMAKE_C_FLAGS_DEBUG "-g1")
  set(CMAKE_CXX_FLAGS_DEBUG "-g1")
endif()

option(FV_PCH "Precompile the headers most units read" ON)
set(FV_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

# Gives a target of many units a precompiled header (a file of cmake/pch/), or reuses the one of
# another target built with the same options.
function(fv_precompile target)
  cmake_parse_arguments(ARG "" "HEADER;REUSE_FROM" "" ${ARGN})
  if(NOT FV_PCH)
    return()
  endif()
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${FV_PCH_DIR}/${ARG_HEADER})
  endif()
endfunction()

# A library made of every .cpp below the given folders (relative to the current list).
# Libraries without sources yet become interface libraries, so later folders can link them.
function(fv_glob_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    fv_target_options(${name})
    list(LENGTH sources count)
    if(count GREATER 2)
      fv_precompile(${name} HEADER fvLibraryPch.h)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()
