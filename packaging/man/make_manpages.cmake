# Makes the manual pages from the programs' own --help texts (cmake -P script), so a page never
# says other than the program: fvStringTranslator(1), fvmkdb(1), fvlang(1) and one page per
# fvlang command, fvlang-<command>(1), for the commands that `fvlang --help` lists.
#
#   -DHELP2MAN=... -DTRANSLATOR=... -DFVLANG=... -DFVMKDB=... -DVERSION=...
#   -DCOMMON=<common.h2m> -DOUT_DIR=<folder for the *.1.gz pages> -DSTAMP=<file>
#
# Pages are compressed with gzip -9n (no name, no time), as Debian installs them.

find_program(GZIP gzip REQUIRED)
set(work "${OUT_DIR}.work")
file(REMOVE_RECURSE "${OUT_DIR}" "${work}")
file(MAKE_DIRECTORY "${OUT_DIR}" "${work}")

# The programs answer --help without a display or a database.
set(ENV{QT_QPA_PLATFORM} offscreen)

function(make_page program name description see_also)
  set(include "${work}/${name}.h2m")
  file(READ "${COMMON}" common)
  set(see "")
  foreach(page IN LISTS see_also)
    if(see)
      string(APPEND see ",\n")
    endif()
    string(APPEND see ".BR ${page} (1)")
  endforeach()
  file(WRITE "${include}" "${common}\n[SEE ALSO]\n${see}\n")
  execute_process(
    COMMAND "${HELP2MAN}" --no-info --no-discard-stderr "--version-string=${VERSION}" "--name=${description}"
      --section=1 "--include=${include}" "--output=${work}/${name}.1" "${program}"
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "help2man ${name}: ${errors}")
  endif()
  execute_process(COMMAND "${GZIP}" -9n -c "${work}/${name}.1" OUTPUT_FILE "${OUT_DIR}/${name}.1.gz" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${name}.1 failed")
  endif()
endfunction()

# The commands and their summaries as fvlang lists them.
execute_process(COMMAND "${FVLANG}" --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "fvlang --help failed (${result})")
endif()
string(REGEX MATCH "\nCommands:\n(.*)\n\n" section "${help}")
string(REPLACE "\n" ";" lines "${CMAKE_MATCH_1}")
set(commands)
set(summaries)
foreach(line IN LISTS lines)
  if(line MATCHES "^  ([a-z][a-z-]*) +(.*)$")
    list(APPEND commands "${CMAKE_MATCH_1}")
    # The page's one-line name: the summary's first sentence, without its full stop.
    string(REGEX REPLACE "[.:].*$" "" summary "${CMAKE_MATCH_2}")
    list(APPEND summaries "${summary}")
  endif()
endforeach()
if(NOT commands)
  message(FATAL_ERROR "fvlang --help lists no commands")
endif()

set(command_pages)
foreach(command IN LISTS commands)
  list(APPEND command_pages "fvlang-${command}")
endforeach()

make_page("${TRANSLATOR}" fvStringTranslator "translate the user-interface strings of the Folvane report library"
  "fvlang;fvmkdb")
make_page("${FVMKDB}" fvmkdb "build a string database from its text sources" "fvlang;fvStringTranslator")
make_page("${FVLANG}" fvlang "the string database and its resource scripts from the command line"
  "${command_pages};fvmkdb;fvStringTranslator")

# help2man asks the program it is given; each command answers through a small wrapper of its name.
foreach(command summary IN ZIP_LISTS commands summaries)
  set(wrapper "${work}/fvlang-${command}")
  file(WRITE "${wrapper}" "#!/bin/sh\nexec \"${FVLANG}\" ${command} \"$@\"\n")
  file(CHMOD "${wrapper}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  string(SUBSTRING "${summary}" 0 1 first)
  string(SUBSTRING "${summary}" 1 -1 rest)
  string(TOLOWER "${first}" first)
  set(description "${first}${rest}")
  make_page("${wrapper}" "fvlang-${command}" "${description}" "fvlang")
endforeach()

file(REMOVE_RECURSE "${work}")
file(WRITE "${STAMP}" "${commands}\n")
