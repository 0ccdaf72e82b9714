# Cross-compiles the simulator link (Windows client included) and the replay tool with
# MinGW-w64, and checks that the link stays free of Qt and of platform code outside the Windows
# client's file. Run by CTest:
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DGENERATOR=... -P CrossBuildCheck.cmake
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

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR} -Wno-dev
          -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-w64.cmake
          -DORBILOG_SIMLINK_ONLY=ON -DCMAKE_BUILD_TYPE=Release
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the MinGW-w64 build failed (is g++-mingw-w64-x86-64 installed? scripts/setup installs it)")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel 4 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the MinGW-w64 build of the simulator link failed")
endif()

set(exe ${BINARY_DIR}/bin/orbilog-replay.exe)
if(NOT EXISTS ${exe})
  message(FATAL_ERROR "${exe} was not built")
endif()
file(READ ${exe} head LIMIT 2 HEX)
if(NOT head STREQUAL "4d5a")
  message(FATAL_ERROR "${exe} is not a Windows program")
endif()
message(STATUS "MinGW-w64 build of the simulator link: ${exe}")
