# Shared flags and helpers for every target of our own.

include(TarvelinLayers)

# The same warnings on our own code only (Qt and GoogleTest headers are system headers);
# they are errors when TARVELIN_WERROR is on, as in CI, so a packager's compiler with new
# warnings still builds.
function(tarvelin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion)
  if(TARVELIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The layers a target may include from, and nothing else: a folder of the build holding a
# link to each layer of src/ it may use (and to single headers where it may use only those),
# so that `#include "operations/x.h"` from a layer below fails to compile. The target's own
# layer is always in it.
#   tarvelin_layer_view(target LAYERS image serial HEADERS serial/serialdevice.h)
function(tarvelin_layer_view target)
  cmake_parse_arguments(ARG "" "" "LAYERS;HEADERS" ${ARGN})
  get_filename_component(own ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(view ${CMAKE_BINARY_DIR}/layer-views/${target})
  # Made afresh at each configure, so a layer taken off the list disappears too;
  # REMOVE_RECURSE removes the links without following them.
  file(REMOVE_RECURSE ${view})
  foreach(layer ${own} ${ARG_LAYERS})
    if(NOT EXISTS ${view}/${layer})
      file(MAKE_DIRECTORY ${view})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${view}/${layer} SYMBOLIC)
    endif()
  endforeach()
  foreach(header ${ARG_HEADERS})
    get_filename_component(folder ${header} DIRECTORY)
    file(MAKE_DIRECTORY ${view}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${header} ${view}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${view})
  tarvelin_record_layers(${target} ${own} LAYERS ${ARG_LAYERS} HEADERS ${ARG_HEADERS})
endfunction()

# Platform-private files end in _linux or _win (before .cpp or .h); a build takes its own
# platform's and leaves the other's out.
if(WIN32)
  set(TARVELIN_PLATFORM win)
  set(TARVELIN_OTHER_PLATFORM linux)
else()
  set(TARVELIN_PLATFORM linux)
  set(TARVELIN_OTHER_PLATFORM win)
endif()

# The source files of a folder for this platform.
function(tarvelin_folder_sources out folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "_${TARVELIN_OTHER_PLATFORM}\\.(cpp|h)$")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# A library made of every source file of its folder, seeing only the layers it names.
function(tarvelin_library name)
  cmake_parse_arguments(ARG "" "" "SEES;HEADERS;LINK" ${ARGN})
  tarvelin_folder_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${name} STATIC ${sources})
  tarvelin_layer_view(${name} LAYERS ${ARG_SEES} HEADERS ${ARG_HEADERS})
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  tarvelin_warnings(${name})
endfunction()

# One test executable: same flags for all, registered with CTest test by test.
function(add_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;SKIP" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # tests/support: what tests of every folder share.
  target_link_libraries(${name} PRIVATE ${ARG_LINK} tarvelin_testsupport GTest::gtest GTest::gmock)
  # Tests reach into every layer to set up and look at what they check.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE TARVELIN_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  tarvelin_warnings(${name})
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator (Wine) each start costs a second: the executable runs as one
    # test, its cases listed in its own output, but those named in SKIP.
    set(filter "")
    if(ARG_SKIP)
      list(JOIN ARG_SKIP ":" skipped)
      set(filter "--gtest_filter=-${skipped}")
    endif()
    add_test(NAME ${name} COMMAND ${name} ${filter})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# A test executable made of every *_test.cpp of the calling folder (the other platform's
# *_linux or *_win files left out). The files named after
# LINUX_ONLY (POSIX processes, pseudo-terminals, file owners) are left out of a Windows
# build, and the test cases named after LINUX_ONLY_TESTS (Suite.Case, or Suite.* for a
# suite) are not run there.
function(add_folder_tests name)
  cmake_parse_arguments(ARG "" "" "LINK;EXTRA;LINUX_ONLY;LINUX_ONLY_TESTS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "_${TARVELIN_OTHER_PLATFORM}\\.(cpp|h)$")
  set(skip "")
  if(WIN32)
    foreach(file ${ARG_LINUX_ONLY})
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
    set(skip ${ARG_LINUX_ONLY_TESTS})
  endif()
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(cpp_sources)
    add_unit_test(${name} SOURCES ${sources} ${ARG_EXTRA} LINK ${ARG_LINK} SKIP ${skip})
  endif()
endfunction()
