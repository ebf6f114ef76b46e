# Compiles the translation modules the report library loads (fvPrint.deu, fvIDE.deu, ...) for
# every language with a folder under translations/ (cmake -P script). The modules are made from
# a database built from the sources alone, so they carry the shipped texts whatever a user did to
# the bundled database; the scripts go through fvlang export-rc and compile-rc as a translator's
# would.
set(ENV{LSAN_OPTIONS} "suppressions=${LSAN_SUPPRESSIONS}:print_suppressions=0")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}" "${MODULE_DIR}")
set(database "${WORK_DIR}/fvLang.mdb")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed (${result})")
  endif()
endfunction()

run("${BUILDER}" "${DATA_DIR}" "${database}")

file(STRINGS "${DATA_DIR}/languages.tsv" lines REGEX "^[^#].*\t")
file(GLOB folders LIST_DIRECTORIES true RELATIVE "${DATA_DIR}/translations" "${DATA_DIR}/translations/*")
foreach(extension IN LISTS folders)
  set(language "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^\t]+)\t${extension}(\t[^\t]*)?$")
      set(language "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(language STREQUAL "")
    message(FATAL_ERROR "translations/${extension}: no language of languages.tsv has this extension")
  endif()
  run("${FVLANG}" --database "${database}" export-rc --language "${language}" --unicode --out "${WORK_DIR}/${extension}")
  foreach(set IN ITEMS fvPrint fvIDE fvQuery fvScript)
    run("${FVLANG}" compile-rc "${WORK_DIR}/${extension}/${set}.rc" -o "${MODULE_DIR}/${set}.${extension}")
  endforeach()
endforeach()
file(REMOVE "${database}")
file(TOUCH "${STAMP}")
