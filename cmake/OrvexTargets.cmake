# Helpers shared by every folder's CMakeLists.txt.

# orvex_glob_sources(VAR DIR [EXCLUDE regex...]): every .cpp/.h/.ui/.qrc of DIR (not recursive).
function(orvex_glob_sources var dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB _files CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
  foreach(_re IN LISTS ARG_EXCLUDE)
    list(FILTER _files EXCLUDE REGEX "${_re}")
  endforeach()
  set(${var} ${_files} PARENT_SCOPE)
endfunction()

# Time-outs of tests are set here once (cmake -DORVEX_TEST_TIMEOUT=s to change them).
set(ORVEX_TEST_TIMEOUT 120 CACHE STRING "Default ctest time-out per test, seconds")

# orvex_add_qtest(NAME SOURCES ... LIBS ... [TIMEOUT s] [ENV k=v ...])
function(orvex_add_qtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    ORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ORVEX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${ORVEX_TEST_TIMEOUT})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${ARG_ENV}")
endfunction()

# orvex_add_bench(NAME SOURCES ... LIBS ...): a Google Benchmark program in build/bench.
function(orvex_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE ORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ORVEX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
endfunction()

# Fuzzing run length inside the test suite (seconds per target).
set(ORVEX_FUZZ_SECONDS 30 CACHE STRING "Seconds each fuzz target runs in ctest")

# orvex_add_fuzz(NAME SOURCES ... LIBS ... CORPUS dir): a libFuzzer target run for a bounded time by ctest.
function(orvex_add_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(ORVEX_TESTS)
    set(_work ${CMAKE_BINARY_DIR}/fuzz/${name}.corpus)
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1 QT_QPA_PLATFORM=offscreen
        sh -c "mkdir -p '${_work}' && exec '$<TARGET_FILE:${name}>' -max_total_time=${ORVEX_FUZZ_SECONDS} -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 '${_work}' '${ARG_CORPUS}'")
    math(EXPR _limit "${ORVEX_FUZZ_SECONDS} * 3 + 60")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${_limit} LABELS fuzz)
  endif()
endfunction()

# orvex_add_subdirs(DIR): add_subdirectory for every child folder of DIR with a CMakeLists.txt.
function(orvex_add_subdirs dir)
  file(GLOB _children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${dir}/*)
  list(SORT _children)
  foreach(_child IN LISTS _children)
    if(IS_DIRECTORY ${_child} AND EXISTS ${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endfunction()

# orvex_library(NAME KIND DIR [EXCLUDE regex...] [LIBS ...]): a library from DIR's sources.
# A folder without sources yet gives an INTERFACE library with the same links, so dependants
# configure before their dependencies are written.
function(orvex_library name kind dir)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "EXCLUDE;LIBS" ${ARGN})
  orvex_glob_sources(_src ${dir} EXCLUDE ${ARG_EXCLUDE})
  set(_cpp ${_src})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  if(NOT _cpp)
    if(kind STREQUAL "STATIC")
      add_library(${name} INTERFACE)
      target_link_libraries(${name} INTERFACE orvex_records ${ARG_LIBS})
    endif()
    return()
  endif()
  add_library(${name} ${kind} ${_src})
  target_link_libraries(${name} PUBLIC orvex_records ${ARG_LIBS})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
endfunction()
