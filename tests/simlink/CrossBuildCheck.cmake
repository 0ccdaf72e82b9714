# Checks that the simulator link stays free of Qt and of platform code outside the Windows
# client's file, and that its Windows build (MinGW-w64) compiles every file of the link and links
# the replay tool. Run by CTest:
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DGENERATOR=... [-DWINDOWS_DIR=...] -P CrossBuildCheck.cmake
# WINDOWS_DIR: the Windows test build that the native build made (cmake/WindowsTestBuild.cmake);
# it is only looked at. Without one, the link is cross-compiled here, into BINARY_DIR.
foreach(var SOURCE_DIR BINARY_DIR GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CrossBuildCheck: ${var} is not set")
  endif()
endforeach()

# The link's sources: no Qt, and no conditional compilation or Windows API outside the client.
file(GLOB sources ${SOURCE_DIR}/src/simlink/*.h ${SOURCE_DIR}/src/simlink/*.cpp)
foreach(f ${sources})
  file(READ ${f} text)
  get_filename_component(name ${f} NAME)
  if(text MATCHES "#include <Q" OR text MATCHES "#include \"Q")
    message(FATAL_ERROR "src/simlink/${name} includes Qt")
  endif()
  if(NOT name STREQUAL "FPCuserWindows.cpp")
    if(text MATCHES "#[ \t]*if" OR text MATCHES "windows\\.h")
      message(FATAL_ERROR "src/simlink/${name} has platform code; only FPCuserWindows.cpp may")
    endif()
  endif()
endforeach()

if(DEFINED WINDOWS_DIR AND EXISTS ${WINDOWS_DIR}/CMakeCache.txt)
  set(tree ${WINDOWS_DIR})
else()
  set(tree ${BINARY_DIR})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${tree} -G ${GENERATOR} -Wno-dev
            -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-w64.cmake
            -DORBILOG_SIMLINK_ONLY=ON -DCMAKE_BUILD_TYPE=Release
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the MinGW-w64 build failed (is g++-mingw-w64-x86-64 installed? scripts/setup installs it)")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${tree} --parallel 4 RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the MinGW-w64 build of the simulator link failed")
  endif()
endif()

# Every source file of the link is compiled for Windows, whatever its name: a new file needs no
# entry here. The one exception is the stand-in that builds without the Windows client.
set(database ${tree}/compile_commands.json)
if(NOT EXISTS ${database})
  message(FATAL_ERROR "${database} is missing: the Windows build did not run")
endif()
file(READ ${database} compiled)
file(GLOB cpp_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/simlink/*.cpp)
foreach(f ${cpp_files})
  if(f STREQUAL "src/simlink/FsuipcUnavailable.cpp")
    continue()
  endif()
  string(FIND "${compiled}" "${SOURCE_DIR}/${f}\"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${f} is not compiled by the Windows build (${tree})")
  endif()
endforeach()

set(exe ${tree}/bin/orbilog-replay.exe)
if(NOT EXISTS ${exe})
  message(FATAL_ERROR "${exe} was not built")
endif()
file(READ ${exe} head LIMIT 2 HEX)
if(NOT head STREQUAL "4d5a")
  message(FATAL_ERROR "${exe} is not a Windows program")
endif()
list(LENGTH cpp_files n)
message(STATUS "MinGW-w64 build of the simulator link (${n} source files): ${exe}")
