# orbilog_include_root(FOLDER OUT) - the include root of one src/ folder: a folder of the build
# tree holding only a link named FOLDER to src/FOLDER, so that "FOLDER/Header.h" is found through
# it and nothing else of src/ is. Where the file system makes no links, src/ itself (no check).
function(orbilog_include_root folder out)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${folder})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} RESULT failed SYMBOLIC)
    if(failed)
      message(WARNING "No link for the include root of src/${folder} (${failed}): includes that "
                      "point up the layers are not caught in this build")
      set(${out} ${PROJECT_SOURCE_DIR}/src PARENT_SCOPE)
      return()
    endif()
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# orbilog_library(NAME SOURCES...) - one library per src/ folder. Its headers are reached through
# its folder's own include root, which it passes on only to whoever links it: a header of a
# library a target does not link (an include pointing up the layers) is not found, and the build
# fails there.
function(orbilog_library name)
  add_library(${name} STATIC ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  orbilog_include_root(${folder} root)
  target_include_directories(${name} PUBLIC ${root})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

# orbilog_gtest(NAME SOURCES... LIBS libs...) - a GoogleTest executable registered with CTest.
function(orbilog_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ORBILOG_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ORBILOG_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
