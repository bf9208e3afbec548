# Every folder is one target; its sources are found by globbing, so adding a
# file needs no edit here.
function(vesk_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# One test binary per source folder: tests/<dir> tests the library of <dir>.
# TEST_FILTER (a GoogleTest filter) leaves the tests it excludes out of the
# ones CTest runs one by one, for tests that another CTest entry runs.
function(vesk_tests name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TEST_FILTER" "")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS} vesk_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests read fonts, flags and string tables from the assembled bundle.
  add_dependencies(${name} vesk_bundle)
  if(arg_TEST_FILTER)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER ${arg_TEST_FILTER})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
  # Tests keep user defaults and Application Support inside the build tree,
  # never in the user's own folders.
  # gtest_discover_tests flattens a list-valued property, so an ENVIRONMENT of
  # several variables would keep only the first: set it once the tests are
  # known, from a file CTest reads after the discovered list.
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(CONFIGURE OUTPUT ${env_file} CONTENT [==[
if(@name@_TESTS)
  set_tests_properties(${@name@_TESTS} PROPERTIES ENVIRONMENT
    "VESK_SOURCE_DIR=@PROJECT_SOURCE_DIR@;VESK_BUILD_DIR=@PROJECT_BINARY_DIR@;VESK_BUNDLE=@VESK_BUNDLE_DIR@;XDG_CONFIG_HOME=@PROJECT_BINARY_DIR@/test-home/config;XDG_DATA_HOME=@PROJECT_BINARY_DIR@/test-home/data")
endif()
]==] @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()
