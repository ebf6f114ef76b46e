# Generates the library's built-in English string table (a C++ source) from a strings file:
# UTF-8, one string per line "IDNo<TAB>text", "#" starts a comment line, blank lines ignored;
# the text's escapes \\ \t \n \r are also C++ escapes and are copied as they are.
# Usage: cmake -DINPUT=fvPrint.tsv -DOUTPUT=ppLanguageEnglish.cpp -P ppLanguageEnglish.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${INPUT}" content)
# Keep CMake's list syntax away from the texts: semicolons and brackets become markers.
string(REPLACE ";" "@SEMI@" content "${content}")
string(REPLACE "[" "@LBR@" content "${content}")
string(REPLACE "]" "@RBR@" content "${content}")
string(REPLACE "\r" "" content "${content}")
string(REPLACE "\n" ";" lines "${content}")

set(entries "")
set(seen "")
set(lineno 0)
foreach(line IN LISTS lines)
  math(EXPR lineno "${lineno} + 1")
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9]+)\t(.*)$")
    message(FATAL_ERROR "${INPUT}:${lineno}: expected IDNo<TAB>text, found \"${line}\"")
  endif()
  set(id "${CMAKE_MATCH_1}")
  set(text "${CMAKE_MATCH_2}")
  string(REGEX REPLACE "\\\\[\\\\tnr]" "" stripped "${text}")
  if(stripped MATCHES "\\\\")
    message(FATAL_ERROR "${INPUT}:${lineno}: a backslash must start one of \\\\ \\t \\n \\r")
  endif()
  if(id IN_LIST seen)
    message(FATAL_ERROR "${INPUT}:${lineno}: IDNo ${id} occurs twice")
  endif()
  list(APPEND seen "${id}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "@SEMI@" ";" text "${text}")
  string(REPLACE "@LBR@" "[" text "${text}")
  string(REPLACE "@RBR@" "]" text "${text}")
  math(EXPR identifier "${id} + 43000")
  string(APPEND entries "    {${identifier}, u\"${text}\"},\n")
endforeach()

if(entries STREQUAL "")
  message(FATAL_ERROR "${INPUT}: no strings")
endif()

set(source "// Generated from ${INPUT} by ppLanguageEnglish.cmake: do not edit.
#include \"report/base/ppLanguageEnglish.h\"

const TppEnglishString ppEnglishStrings[] = {
${entries}};
const std::size_t ppEnglishStringCount = sizeof(ppEnglishStrings) / sizeof(ppEnglishStrings[0]);
")
# Rewrite only on change, so an untouched strings file rebuilds nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL source)
  file(WRITE "${OUTPUT}" "${source}")
endif()
