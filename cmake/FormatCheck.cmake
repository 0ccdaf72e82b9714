# The format check: fails when a C++ file git tracks is not as clang-format 14 lays it out by the
# root's .clang-format (the formatter's layout changes between major versions, so the version is
# the one scripts/setup installs).
#   cmake -DSOURCE_DIR=<repository> -DCLANG_FORMAT=<clang-format-14> -P FormatCheck.cmake
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format-14 not found: scripts/setup installs it")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --version OUTPUT_VARIABLE version
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT version MATCHES "version 14\\.")
  message(FATAL_ERROR "${CLANG_FORMAT} is not clang-format 14: ${version}")
endif()
execute_process(COMMAND git ls-files -- "*.h" "*.cpp" WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE files RESULT_VARIABLE listed OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT listed EQUAL 0 OR files STREQUAL "")
  message(FATAL_ERROR "git ls-files found no C++ files in ${SOURCE_DIR}")
endif()
string(REPLACE "\n" ";" files "${files}")
list(LENGTH files count)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE formatted ERROR_VARIABLE differences)
if(NOT formatted EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error: code should be clang-formatted" lines "${differences}")
  set(places "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted" "" file "${line}")
    list(APPEND places ${file})
  endforeach()
  list(REMOVE_DUPLICATES places)
  list(JOIN places "\n  " places)
  message(FATAL_ERROR "Not formatted as .clang-format says (fix: ${CLANG_FORMAT} -i FILE):\n"
                      "  ${places}")
endif()
message(STATUS "${count} C++ files formatted as .clang-format says")
