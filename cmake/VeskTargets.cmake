# Precompiled headers: the libraries share one of nlohmann/json, fmt and the
# standard headers they use most, the test binaries one that adds GoogleTest;
# parsing them again in every source was most of a source's compile time.
# Each is made once, by a target of its own linked like its users, and reused.
# On by default for clang only. g++ 12 loses the system-header mark of what a
# precompiled header holds, so warnings from inside libstdc++ (its
# -Warray-bounds false positives after inlining) would show in our sources.
# With a compiler launcher (ccache) they stay off by default too: ccache would
# compile every such source again rather than take it from its cache, unless
# its sloppiness accepts precompiled headers
# (pch_defines,time_macros,include_file_mtime,include_file_ctime).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(vesk_pch_default ON)
else()
  set(vesk_pch_default OFF)
endif()
option(VESK_PCH "Precompiled headers for the libraries and the test binaries" ${vesk_pch_default})
# The test binaries' header is safe with g++ too: the test code compiles at a
# level (-Og) where those false positives do not arise. So without a launcher
# it is on for either compiler.
if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(vesk_test_pch_default ON)
else()
  set(vesk_test_pch_default ${VESK_PCH})
endif()
option(VESK_TEST_PCH "Precompiled header for the test binaries" ${vesk_test_pch_default})

set(VESK_LIBRARY_PCH_HEADERS
  <nlohmann/json.hpp> <fmt/format.h>
  <algorithm> <array> <chrono> <cstddef> <cstdint> <exception> <filesystem> <functional> <map> <memory>
  <mutex> <optional> <span> <string> <string_view> <system_error> <utility> <variant> <vector>)
set(VESK_TEST_PCH_HEADERS ${VESK_LIBRARY_PCH_HEADERS}
  <gtest/gtest.h> <gmock/gmock.h> <atomic> <set> <stdexcept> <thread>)

# A target that only makes the precompiled header of `headers`, with the
# flags that linking `libraries` gives.
function(vesk_pch_maker name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBRARIES;HEADERS")
  set(source ${PROJECT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only carries a precompiled header.\n")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  # GLib's pkg-config flags bring -pthread to some targets and not to others;
  # clang refuses a precompiled header made with the other setting.
  target_compile_options(${name} PRIVATE -pthread)
  target_precompile_headers(${name} PRIVATE ${arg_HEADERS})
endfunction()

function(vesk_reuse_pch target maker)
  target_precompile_headers(${target} REUSE_FROM ${maker})
  target_compile_options(${target} PRIVATE -pthread)
endfunction()

# The libraries compile their sources in batches of eight, one translation
# unit each (a unity build): the headers every source includes are then
# parsed, and their templates instantiated and optimised, once a batch rather
# than once a source. A source's file-local names (anonymous namespace,
# static) are then shared with the others of its batch, so they must not
# clash; the test binaries are batched the same way, so a test helper used by
# several sources belongs in tests/support rather than in each source.
option(VESK_UNITY "Compile the libraries' and tests' sources in batches (unity build)" ON)
# Compiled one a unit all the same: the widget rooms and their tests, which
# share local names by design, and the benchmarks' allocation meter, which
# replaces the allocator's functions.
set(VESK_UNITY_SEPARATE_FOLDERS VeskWidgets tests/VeskWidgets)
set(VESK_UNITY_SEPARATE_SOURCES bench/MemoryMeter.cpp)

# Batches the sources of `target` (from folder `dir`) unless they are to be
# compiled one a unit.
function(vesk_unity target dir srcs)
  if(NOT VESK_UNITY OR dir IN_LIST VESK_UNITY_SEPARATE_FOLDERS)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # g++ takes a source included into the batch for a header, and warns of
  # its local types (a coroutine's lambdas) inside its other types.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  foreach(src ${srcs})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${src})
    if(relative IN_LIST VESK_UNITY_SEPARATE_SOURCES)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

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
    vesk_unity(${name} ${dir} "${srcs}")
    # Every other library links vesk_platform_core, so the shared header is
    # made with its flags, once it is there; vesk_platform_core has its own.
    if(VESK_PCH AND name STREQUAL "vesk_platform_core")
      target_precompile_headers(${name} PRIVATE ${VESK_LIBRARY_PCH_HEADERS})
    elseif(VESK_PCH)
      if(NOT TARGET vesk_library_pch)
        vesk_pch_maker(vesk_library_pch LIBRARIES vesk_platform_core HEADERS ${VESK_LIBRARY_PCH_HEADERS})
      endif()
      vesk_reuse_pch(${name} vesk_library_pch)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# Test code is compiled for a quick build (-Og) where the build optimises:
# optimising the test sources took about two thirds of their compile time,
# and the code under test keeps the build's own level.
function(vesk_quick_test_code target)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-Og>)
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
  vesk_unity(${name} "tests/${dir}" "${srcs}")
  vesk_quick_test_code(${name})
  if(VESK_TEST_PCH)
    if(NOT TARGET vesk_test_pch)
      vesk_pch_maker(vesk_test_pch LIBRARIES vesk_test_support GTest::gtest GTest::gmock
        HEADERS ${VESK_TEST_PCH_HEADERS})
      vesk_quick_test_code(vesk_test_pch)
    endif()
    vesk_reuse_pch(${name} vesk_test_pch)
  endif()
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
