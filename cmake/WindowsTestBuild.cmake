# The Windows test build, made by the native build: the simulator link, the Qt-free platform
# files, the replay tool, the simulator responder and the tests of tests/wine, cross-compiled with
# MinGW-w64 (cmake/mingw-w64.cmake) into ${PROJECT_BINARY_DIR}/windows. Its tests run under Wine
# through tests/wine/wine-run (CMake's crossing emulator) and are part of this build's CTest run.
# Included once, from tests/wine/CMakeLists.txt of the native build.
include_guard(GLOBAL)
include(ExternalProject)

option(ORBILOG_WINDOWS_BUILD "Cross-compile the Windows test build and run its tests under Wine" ON)
if(NOT ORBILOG_WINDOWS_BUILD)
  return()
endif()

set(orbilog_windows_dir ${PROJECT_BINARY_DIR}/windows)
# The tree is configured once; after that its own build notices changed CMake files. It is built
# on every build of this tree (a quick no-op when nothing changed).
ExternalProject_Add(orbilog_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${orbilog_windows_dir}
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DORBILOG_SIMLINK_ONLY=ON
    -DORBILOG_WINDOWS_TESTS=ON
    -DORBILOG_NATIVE_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    -Wno-dev
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  TEST_COMMAND "")

# The Windows tests join this tree's CTest run. Until the Windows tree is built there are none to
# join, and a failing test says so.
set(orbilog_windows_tests ${orbilog_windows_dir}/tests/wine)
set(orbilog_windows_include ${CMAKE_CURRENT_BINARY_DIR}/windows-tests.cmake)
file(WRITE ${orbilog_windows_include}
  "if(EXISTS \"${orbilog_windows_tests}/CTestTestfile.cmake\")\n"
  "  subdirs(\"${orbilog_windows_tests}\")\n"
  "else()\n"
  "  add_test(wine_tests_not_built \"${CMAKE_COMMAND}\" -E echo\n"
  "    \"The Windows test build in ${orbilog_windows_dir} is missing: build this tree first.\")\n"
  "  set_tests_properties(wine_tests_not_built PROPERTIES WILL_FAIL TRUE)\n"
  "endif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${orbilog_windows_include})
