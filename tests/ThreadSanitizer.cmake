# The threaded page cache's worker, file and hand-over tested again under ThreadSanitizer. Only
# those units and their test are compiled here, without the project-wide sanitizers (they do not
# mix with it), so the target stays small.
set(tsan_target test_report_devices_tsan)
add_executable(${tsan_target}
  ${PROJECT_SOURCE_DIR}/report/devices/ppPageCache.cpp
  ${PROJECT_SOURCE_DIR}/report/devices/ppPageCacheThread.cpp
  ${PROJECT_SOURCE_DIR}/platform/streaming/TemporaryFile.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/report/devices/ppPageCacheThreadCore_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/report/devices/tsan/tsan_main.cpp)
# Replaces the options the folder gives every target (the address sanitizer among them).
set_target_properties(${tsan_target} PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
  COMPILE_OPTIONS "-fsanitize=thread;-fno-omit-frame-pointer;-g;-O1"
  LINK_OPTIONS "-fsanitize=thread")
fv_target_options(${tsan_target})
target_include_directories(${tsan_target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(${tsan_target} PRIVATE Qt6::Core GTest::gtest)
add_test(NAME ${tsan_target} COMMAND ${tsan_target})
set_tests_properties(${tsan_target} PROPERTIES
  ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1;QT_QPA_PLATFORM=offscreen"
  TIMEOUT 900)
