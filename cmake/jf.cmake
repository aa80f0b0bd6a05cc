include(GNUInstallDirs)

# Where the public headers go below the install prefix: include/jfiletools/<folder>/<name>.h, so that an installed
# program includes them as the sources do ("jfile/model/jfile.h").
set(JF_INCLUDE_SUBDIR ${CMAKE_INSTALL_INCLUDEDIR}/jfiletools)

# jf_export(<target>)
# Installs a library into lib/ as libjfiletools_<target>.a and exports it (JFileTools::<target>) with the
# include folder and C++ standard a program built against it needs.
function(jf_export target)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    set_target_properties(${target} PROPERTIES OUTPUT_NAME jfiletools_${target})
  endif()
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${JF_INCLUDE_SUBDIR}>)
  target_compile_features(${target} INTERFACE cxx_std_20)
  install(TARGETS ${target} EXPORT JFileToolsTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

# jf_add_tests(<test program>)
# Registers a GoogleTest program with CTest, run in its source folder with JF_BIN_DIR and JF_SOURCE_DIR set. Each
# test is its own CTest test; a cross-build (the Windows tests under Wine) runs each program once instead, since
# every start of a program there costs a Wine start, and listing the tests at build time would cost another.
function(jf_add_tests target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "JF_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
      ENVIRONMENT_MODIFICATION "JF_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}")
  else()
    gtest_discover_tests(${target} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES ENVIRONMENT "JF_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
      ENVIRONMENT_MODIFICATION "JF_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# jf_benchmark(<name> <sources> <link targets>...)
# Builds the folder's *_benchmark.cc files into the program <name>_benchmark (Google Benchmark), run by hand:
# build/bin/<name>_benchmark. They are not tests: timings say nothing on a loaded machine.
function(jf_benchmark name sources)
  if(NOT sources OR NOT TARGET benchmark::benchmark OR NOT JF_BUILD_TESTS)
    return()
  endif()
  add_executable(${name}_benchmark ${sources})
  target_link_libraries(${name}_benchmark PRIVATE ${ARGN} testing benchmark::benchmark)
  set_target_properties(${name}_benchmark PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# jf_library(<name> [DEPS <targets>...] [TEST_DEPS <targets>...] [POSIX_TESTS <files>...])
# Builds every *.cc of the current folder except *_test.cc into a static library, and every *_test.cc into one
# test program registered with CTest. New files are picked up without editing this folder's CMakeLists.txt.
# POSIX_TESTS names test files that check POSIX behaviour (links, pipes, permission bits, locales), left out of a
# Windows build.
function(jf_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;POSIX_TESTS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  set(sources ${all_sources})
  list(FILTER sources EXCLUDE REGEX "_(test|benchmark)\\.cc$")
  # Each platform's half of the system calls: *_posix.cc or *_win32.cc.
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cc$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win32\\.cc$")
  endif()
  set(benchmarks ${all_sources})
  list(FILTER benchmarks INCLUDE REGEX "_benchmark\\.cc$")
  set(tests ${all_sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cc$")
  # The tests of one platform's half: *_posix_test.cc or *_win32_test.cc.
  if(WIN32)
    list(FILTER tests EXCLUDE REGEX "_posix_test\\.cc$")
    foreach(posix_test ${ARG_POSIX_TESTS})
      list(REMOVE_ITEM tests ${CMAKE_CURRENT_SOURCE_DIR}/${posix_test})
    endforeach()
  else()
    list(FILTER tests EXCLUDE REGEX "_win32_test\\.cc$")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  jf_export(${name})
  # The folder's headers are the library's interface, but for test helpers and the platform's own internals.
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER headers EXCLUDE REGEX "(_test_support|/posix_[^/]*|/win32_[^/]*)\\.h$")
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  install(FILES ${headers} DESTINATION ${JF_INCLUDE_SUBDIR}/${folder})
  if(tests AND JF_BUILD_TESTS)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE ${name} ${ARG_TEST_DEPS} testing GTest::gtest GTest::gtest_main)
    jf_add_tests(${name}_test)
  endif()
  # A library's benchmarks measure the library itself.
  jf_benchmark(${name} "${benchmarks}" ${name} ${ARG_DEPS})
endfunction()

# jf_tool(<name> DEPS <targets>... [POSIX_TESTS <files>...])
# Builds the program <name> from the folder's non-test sources; *_test.cc files become its end-to-end tests.
# POSIX_TESTS as for jf_library.
function(jf_tool name)
  cmake_parse_arguments(ARG "" "" "DEPS;POSIX_TESTS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  set(sources ${all_sources})
  list(FILTER sources EXCLUDE REGEX "_(test|benchmark)\\.cc$")
  set(tests ${all_sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cc$")
  if(WIN32)
    foreach(posix_test ${ARG_POSIX_TESTS})
      list(REMOVE_ITEM tests ${CMAKE_CURRENT_SOURCE_DIR}/${posix_test})
    endforeach()
  endif()
  set(benchmarks ${all_sources})
  list(FILTER benchmarks INCLUDE REGEX "_benchmark\\.cc$")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  if(tests AND JF_BUILD_TESTS)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE ${ARG_DEPS} testing GTest::gtest GTest::gtest_main)
    add_dependencies(${name}_test ${name})
    jf_add_tests(${name}_test)
  endif()
  jf_benchmark(${name} "${benchmarks}" ${ARG_DEPS})
endfunction()
