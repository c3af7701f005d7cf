# Helpers shared by every folder's CMakeLists.txt.

# Time-outs of tests are set here once (cmake -DORVEX_TEST_TIMEOUT=s to change them).
set(ORVEX_TEST_TIMEOUT 120 CACHE STRING "Default ctest time-out per test, seconds")

# Plug-in DLLs carry the names the launcher file gives (ORVEX.dll, Plotter.dll, Scenelink.dll):
# CMake's Windows-GNU platform sets mingw's "lib" after the toolchain file, so it goes here.
if(WIN32)
  set(CMAKE_SHARED_LIBRARY_PREFIX "")
  set(CMAKE_SHARED_MODULE_PREFIX "")
endif()

# A Windows build's tests run through wine: the Qt, gcc and winpthread DLLs on WINEPATH, Qt's plug-ins,
# and a wine prefix of the build's own (scripts/windows makes it before ctest runs). The character type
# is Russian, so that wine's ANSI code page is 1251 as on the stations. Wine keeps QT_* variables of
# the Linux side to itself and passes WINEQT_* as QT_*: the offscreen platform, the plug-ins, and
# QtTest's report on stderr (without a console it would go to the debugger only).
set(ORVEX_PLATFORM_TEST_ENV "")
# The drive the build's folders lie on, as the tests see them: wine's Z: (a test that moves into a
# temporary folder on C: still finds ORVEX_SOURCE_DIR and ORVEX_BIN_DIR).
set(ORVEX_TEST_DRIVE "")
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(ORVEX_TEST_DRIVE "Z:")
  set(ORVEX_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  file(GLOB _gcc_runtime LIST_DIRECTORIES true /usr/lib/gcc/x86_64-w64-mingw32/*-posix)
  list(GET _gcc_runtime 0 _gcc_runtime)
  set(ORVEX_WINE_DLL_DIRS ${ORVEX_WIN_QT}/bin ${_gcc_runtime} /usr/x86_64-w64-mingw32/lib)
  set(_winepath "")
  foreach(_dir IN LISTS ORVEX_WINE_DLL_DIRS)
    string(APPEND _winepath "Z:${_dir}\\;")
  endforeach()
  # A Russian locale gives the programs the ANSI code page of the station's Windows (1251): the
  # journal's 8-bit lines keep their Cyrillic, as they do there.
  set(ORVEX_PLATFORM_TEST_ENV
    "WINEPATH=${_winepath};WINEPREFIX=${ORVEX_WINE_PREFIX};WINEDEBUG=-all;LC_CTYPE=ru_RU.UTF-8;WINEQT_PLUGIN_PATH=Z:${ORVEX_WIN_QT}/plugins;WINEQT_QPA_PLATFORM=offscreen;WINEQT_FORCE_STDERR_LOGGING=1")
  # The offscreen platform on Windows reads fonts from one folder only (none in wine): the Linux
  # side's DejaVu, the font the Linux tests measure with.
  find_path(ORVEX_TEST_FONT_DIR DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/TTF
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(ORVEX_TEST_FONT_DIR)
    string(APPEND ORVEX_PLATFORM_TEST_ENV ";WINEQT_QPA_FONTDIR=Z:${ORVEX_TEST_FONT_DIR}")
  endif()
  # The first wine process of a prefix starts wineserver and wine's services, which keep that
  # process's stdout and stderr open while any other test runs: ctest would wait on a finished test
  # until its time-out. A fixture starts them first, away from every test's output, and stops them
  # (and anything left in the prefix) at the end.
  # Qt's own Russian texts for the test programs, as a stand has them beside its Launcher: the
  # host's (Debian's files serve every platform), named by a qt.conf beside the tests.
  if(EXISTS /usr/share/qt5/translations/qtbase_ru.qm)
    file(WRITE ${CMAKE_BINARY_DIR}/tests/qt.conf
      "[Paths]\nPrefix=Z:${ORVEX_WIN_QT}\nTranslations=Z:/usr/share/qt5/translations\n")
  endif()
  get_filename_component(_wine_dir "${CMAKE_CROSSCOMPILING_EMULATOR}" DIRECTORY)
  find_program(ORVEX_WINESERVER NAMES wineserver wineserver64 HINTS ${_wine_dir})
  set(ORVEX_WINE_ENV WINEPREFIX=${ORVEX_WINE_PREFIX} WINEDEBUG=-all)
endif()

# The wine fixture's two tests, made once, in the folder of the first test that needs them.
function(_orvex_wine_fixture)
  get_property(_made GLOBAL PROPERTY ORVEX_WINE_FIXTURE)
  if(_made OR NOT ORVEX_WINESERVER)
    return()
  endif()
  set_property(GLOBAL PROPERTY ORVEX_WINE_FIXTURE TRUE)
  add_test(NAME orvex_wine_up COMMAND ${CMAKE_COMMAND} -E env ${ORVEX_WINE_ENV}
    sh -c "'${ORVEX_WINESERVER}' -p </dev/null >/dev/null 2>&1; exec '${CMAKE_CROSSCOMPILING_EMULATOR}' wineboot </dev/null >/dev/null 2>&1")
  add_test(NAME orvex_wine_down COMMAND ${CMAKE_COMMAND} -E env ${ORVEX_WINE_ENV} ${ORVEX_WINESERVER} -k)
  set_tests_properties(orvex_wine_up PROPERTIES FIXTURES_SETUP orvex_wine TIMEOUT 120)
  set_tests_properties(orvex_wine_down PROPERTIES FIXTURES_CLEANUP orvex_wine TIMEOUT 30)
endfunction()

# orvex_add_qtest(NAME SOURCES ... LIBS ... [TIMEOUT s] [ENV k=v ...])
function(orvex_add_qtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE Qt5::Test ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    ORVEX_SOURCE_DIR="${ORVEX_TEST_DRIVE}${CMAKE_SOURCE_DIR}" ORVEX_BIN_DIR="${ORVEX_TEST_DRIVE}${CMAKE_BINARY_DIR}/bin")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${ORVEX_TEST_TIMEOUT})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;${ORVEX_PLATFORM_TEST_ENV};${ARG_ENV}")
  if(ORVEX_WINESERVER)
    _orvex_wine_fixture()
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED orvex_wine)
  endif()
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
    # A fuzzer keeps a core busy for its whole run: on a small machine it must not starve the
    # timing-sensitive system tests beside it.
    set_tests_properties(${name} PROPERTIES TIMEOUT ${_limit} LABELS fuzz PROCESSORS 2)
  endif()
endfunction()

# orvex_add_widget_free_check(NAME PROGRAMS target...): a test that fails when any of the programs
# loads Qt Gui, Widgets or Charts (ldd on Linux, the import table on a Windows build). The models,
# codecs and protocols below the windows need no window system; their tests link them alone and
# prove it here.
function(orvex_add_widget_free_check name)
  cmake_parse_arguments(ARG "" "" "PROGRAMS" ${ARGN})
  set(_files)
  foreach(_target IN LISTS ARG_PROGRAMS)
    list(APPEND _files $<TARGET_FILE:${_target}>)
  endforeach()
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    # A Windows program's imports, read from the file: Qt5Gui.dll, Qt5Widgets.dll, Qt5Charts.dll
    # (objdump in the C locale: its headings are translated otherwise).
    find_program(ORVEX_MINGW_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
    add_test(NAME ${name}
      COMMAND sh -c "for p in \"$@\"; do i=$(LC_ALL=C ${ORVEX_MINGW_OBJDUMP} -p \"$p\") || exit 1; echo \"$i\" | grep -q 'DLL Name:' || { echo \"$p: no import table\"; exit 1; }; if echo \"$i\" | grep -iE 'DLL Name: Qt5(Gui|Widgets|Charts)d?[.]dll'; then echo \"$p links a window library\"; exit 1; fi; done" sh ${_files})
  else()
    add_test(NAME ${name}
      COMMAND sh -c "for p in \"$@\"; do ldd \"$p\" >/dev/null || exit 1; if ldd \"$p\" | grep -E 'libQt5(Gui|Widgets|Charts)'; then echo \"$p links a window library\"; exit 1; fi; done" sh ${_files})
  endif()
endfunction()

# orvex_add_layering_check(NAME RULES table [ROOT dir]): a test that fails when a C++ file under ROOT
# (default: the source tree) #includes a header its folder may not use, naming file:line and the
# rule, or when a file lies in a folder the layers table does not place. The table is data: the
# stack's levels, the folders beside it, private headers, temporary allowances (see
# cmake/check_layers.py; ORVEX's own is tests/layers/layers.txt).
function(orvex_add_layering_check name)
  cmake_parse_arguments(ARG "" "RULES;ROOT" "" ${ARGN})
  if(NOT ARG_RULES)
    message(FATAL_ERROR "orvex_add_layering_check(${name}): RULES table missing")
  endif()
  if(NOT ARG_ROOT)
    set(ARG_ROOT ${CMAKE_SOURCE_DIR})
  endif()
  add_test(NAME ${name}
    COMMAND python3 ${CMAKE_SOURCE_DIR}/cmake/check_layers.py --rules ${ARG_RULES} ${ARG_ROOT})
  set_tests_properties(${name} PROPERTIES TIMEOUT 30)
endfunction()
