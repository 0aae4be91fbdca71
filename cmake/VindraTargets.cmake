# Precompiled headers: most of the build time goes into parsing Qt and the
# test framework again for every file. A target with a few sources gets the
# set precompiled once (-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns it off).
function(vindra_precompile target header)
  get_target_property(_sources ${target} SOURCES)
  list(FILTER _sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH _sources _count)
  if(_count GREATER_EQUAL 3)
    target_precompile_headers(${target} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/${header}>")
  endif()
endfunction()

# One static library per source folder. Sources are picked up from the folder
# (and its sub-folders), so adding a file needs no edit here.
function(vindra_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(_target vindra_${name})
  list(FILTER _src INCLUDE REGEX "\\.cpp$")
  if(_src)
    file(GLOB_RECURSE _hdr CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${_target} STATIC ${_src} ${_hdr})
    target_include_directories(${_target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${_target} PUBLIC ${ARG_DEPS})
    vindra_precompile(${_target} common.h)
  else()
    add_library(${_target} INTERFACE)
    target_include_directories(${_target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${_target} INTERFACE ${ARG_DEPS})
  endif()
  add_library(vindra::${name} ALIAS ${_target})
endfunction()

# The test programs share one set of precompiled headers: they all compile
# with the same options and see the same Qt and test-framework headers, so
# precompiling it once instead of once per program saves a few seconds of
# compiler time per test program. The owner is a small program of its own
# that nothing runs.
function(vindra_test_precompiled target)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  if(NOT TARGET vindra_test_pch)
    add_executable(vindra_test_pch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch/tests_main.cpp)
    target_link_libraries(vindra_test_pch PRIVATE GTest::gtest GTest::gmock Qt6::Widgets)
    target_compile_options(vindra_test_pch PRIVATE -O0)
    target_precompile_headers(vindra_test_pch PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/tests.h>")
  endif()
  target_precompile_headers(${target} REUSE_FROM vindra_test_pch)
endfunction()

# A GoogleTest program made of every *_test.cpp in the calling folder.
# LABEL is one of unit, ui, e2e, proxy. GUI tests get a QApplication on the
# offscreen platform; the others a QCoreApplication.
function(vindra_test name)
  cmake_parse_arguments(ARG "GUI" "LABEL;TIMEOUT" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${_src} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Qt6::Widgets)
  # Test code is not hot: no optimiser passes over it, which halves its
  # compile time (the libraries under test keep the build's optimisation).
  target_compile_options(${name} PRIVATE -O0)
  vindra_test_precompiled(${name})
  if(ARG_GUI)
    target_compile_definitions(${name} PRIVATE VINDRA_TEST_GUI=1)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # One aggregate target per label, so a run of one label builds only its tests.
  if(NOT TARGET ${ARG_LABEL}_tests)
    add_custom_target(${ARG_LABEL}_tests)
  endif()
  add_dependencies(${ARG_LABEL}_tests ${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()
