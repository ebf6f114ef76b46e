# Runs the database builder when the database file does not exist yet (cmake -P script).
if(EXISTS "${DATABASE}")
  return()
endif()
# Under sanitizer builds the builder reports leaks of system libraries like the tests do.
set(ENV{LSAN_OPTIONS} "suppressions=${LSAN_SUPPRESSIONS}:print_suppressions=0")
execute_process(COMMAND "${BUILDER}" "${DATA_DIR}" "${DATABASE}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Building ${DATABASE} failed (${result})")
endif()
message(STATUS "Created ${DATABASE}")
