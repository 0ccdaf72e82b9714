# Runs every bundled recorded flight through the native orbilog-replay and through its Windows
# build under Wine, and fails unless both print the same events and end with the same status.
# Run by CTest:
#   cmake -DWINE_RUN=... -DRUNS=... -DNATIVE=... -DWINDOWS=... -DFLIGHTS=... -DWORK_DIR=...
#         -P ReplayUnderWine.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var WINE_RUN RUNS NATIVE WINDOWS FLIGHTS WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ReplayUnderWine: ${var} is not set")
  endif()
endforeach()
foreach(program ${NATIVE} ${WINDOWS})
  if(NOT EXISTS ${program})
    message(FATAL_ERROR "${program} was not built")
  endif()
endforeach()

file(GLOB flights ${FLIGHTS}/*.flight)
list(LENGTH flights count)
if(count LESS 1)
  message(FATAL_ERROR "no recorded flights in ${FLIGHTS}")
endif()
# A broken file too: both must refuse it the same way (status and reason).
set(broken ${WORK_DIR}/broken.flight)
file(WRITE ${broken} "orbilog-flight 1\n0:00:00 lat=50 wings=2\n")

# Each case: a file, then the tool's options, separated by "|".
set(cases ${flights})
list(GET flights 0 first)
list(APPEND cases "${first}|--messages|off,in" "${first}|--start|--messages|none" "${broken}")

set(failures "")
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(POP_FRONT parts flight)
  set(options ${parts})
  get_filename_component(name ${flight} NAME)

  execute_process(COMMAND ${NATIVE} ${flight} ${options}
    OUTPUT_VARIABLE native_out ERROR_VARIABLE native_err RESULT_VARIABLE native_rc)
  # The Windows program gets the flight by its drive Z: name, as a pilot's would be a Windows path.
  execute_process(COMMAND ${WINE_RUN} --runs ${RUNS} ${WINDOWS} "Z:${flight}" ${options}
    OUTPUT_VARIABLE windows_out ERROR_VARIABLE windows_err RESULT_VARIABLE windows_rc)
  if(windows_err MATCHES "wine-run: skipped")
    message("${windows_err}")
    return()
  endif()
  # A Windows console program ends its lines with CR LF.
  string(REPLACE "\r\n" "\n" windows_out "${windows_out}")
  string(REPLACE "\r\n" "\n" windows_err "${windows_err}")

  set(before "${failures}")
  if(NOT native_rc EQUAL windows_rc)
    string(APPEND failures "${name} ${options}: status ${native_rc} natively, ${windows_rc} under Wine\n${windows_err}\n")
  elseif(NOT native_out STREQUAL windows_out)
    file(WRITE ${WORK_DIR}/${name}.native.txt "${native_out}")
    file(WRITE ${WORK_DIR}/${name}.windows.txt "${windows_out}")
    string(APPEND failures "${name} ${options}: the events differ (see ${WORK_DIR}/${name}.native.txt and .windows.txt)\n")
  elseif(native_rc EQUAL 0 AND NOT native_out MATCHES "\nFINAL phase=")
    string(APPEND failures "${name} ${options}: no events at all:\n${native_out}${native_err}\n")
  else()
    # The reason of a refusal is the same too, apart from how the file is named.
    string(REPLACE "Z:${flight}" "${flight}" windows_err "${windows_err}")
    if(NOT native_rc EQUAL 0 AND NOT native_err STREQUAL windows_err)
      string(APPEND failures "${name}: refused differently:\n  ${native_err}  ${windows_err}\n")
    endif()
  endif()
  if(failures STREQUAL before)
    string(REGEX MATCHALL "\n" lines "${native_out}")
    list(LENGTH lines n)
    message(STATUS "${name} ${options}: status ${native_rc}, ${n} lines, the same under Wine")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "orbilog-replay under Wine differs from the native tool:\n${failures}")
endif()
