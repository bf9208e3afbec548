# Every folder is one target; its sources are found by globbing, so adding a
# file needs no edit here.
function(vesk_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  # A sub-folder with a CMakeLists.txt of its own is a target of its own.
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  foreach(list_file ${own_lists})
    get_filename_component(own_dir ${list_file} DIRECTORY)
    foreach(src ${srcs})
      string(FIND "${src}" "${own_dir}/" at)
      if(at EQUAL 0)
        list(REMOVE_ITEM srcs ${src})
      endif()
    endforeach()
  endforeach()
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

# The test binaries of concurrent code, which the ThreadSanitizer build
# (VESK_TSAN) builds and runs: `cmake --build build-tsan --target
# vesk_tsan_tests`, then `ctest -L tsan`.
add_custom_target(vesk_tsan_tests)

# One test binary per source folder: tests/<dir> tests the library of <dir>.
#   vesk_tests(name dir [TSAN] [TEST_FILTER filter] libraries...)
# TSAN marks a binary that holds tests of concurrent code: its tests carry the
# ctest label "tsan" and the ThreadSanitizer build runs them. That build makes
# only such binaries.
# TEST_FILTER (a GoogleTest filter) leaves the tests it excludes out of the
# ones CTest runs one by one, for tests that another CTest entry runs.
function(vesk_tests name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "TSAN" "TEST_FILTER" "")
  if(VESK_TSAN AND NOT arg_TSAN)
    return()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS} vesk_test_support GTest::gtest GTest::gmock
    GTest::gtest_main)
  # Tests read fonts, flags and string tables from the assembled bundle.
  add_dependencies(${name} vesk_bundle)
  set(discover_options DISCOVERY_TIMEOUT 60)
  if(arg_TEST_FILTER)
    list(APPEND discover_options TEST_FILTER ${arg_TEST_FILTER})
  endif()
  if(arg_TSAN)
    list(APPEND discover_options PROPERTIES LABELS tsan)
    add_dependencies(vesk_tsan_tests ${name})
  endif()
  gtest_discover_tests(${name} ${discover_options})
  # Tests keep user defaults and Application Support inside the build tree,
  # never in the user's own folders.
  # gtest_discover_tests flattens a list-valued property, so an ENVIRONMENT of
  # several variables would keep only the first: set it once the tests are
  # known, from a file CTest reads after the discovered list.
  set(environment "VESK_SOURCE_DIR=${PROJECT_SOURCE_DIR};VESK_BUILD_DIR=${PROJECT_BINARY_DIR};VESK_BUNDLE=${VESK_BUNDLE_DIR};XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/test-home/config;XDG_DATA_HOME=${PROJECT_BINARY_DIR}/test-home/data")
  # Pango sets up fontconfig's process-wide configuration once and never
  # frees it: the leak checker of the sanitized build is told so for the tests
  # and the programs they start, never through the libraries themselves.
  if(VESK_SANITIZE)
    string(APPEND environment
      ";LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/leak-suppressions.txt:print_suppressions=0")
  endif()
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(CONFIGURE OUTPUT ${env_file} CONTENT [==[
if(@name@_TESTS)
  set_tests_properties(${@name@_TESTS} PROPERTIES ENVIRONMENT "@environment@")
endif()
]==] @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()
