# SPDX-License-Identifier: GPL-3.0-or-later
# Compiler settings shared by every target of the project, and the helper that
# registers a GoogleTest executable with CTest.

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
                    -Wunused -Woverloaded-virtual -Wimplicit-fallthrough)
if(VYRN_WERROR)
    add_compile_options(-Werror)
endif()

if(VYRN_SANITIZE)
    string(REPLACE "," ";" _vyrn_sanitizers "${VYRN_SANITIZE}")
    foreach(_s IN LISTS _vyrn_sanitizers)
        add_compile_options(-fsanitize=${_s})
        add_link_options(-fsanitize=${_s})
    endforeach()
    add_compile_options(-fno-omit-frame-pointer -fno-sanitize-recover=all)
    # Line tables are all that a sanitizer's report needs to name file, line
    # and function; full debug information makes such a build a fifth slower.
    add_compile_options(-g1)
endif()

# The fuzz targets need the code they reach instrumented for libFuzzer's
# coverage; their own link adds the fuzzing engine (fuzz/CMakeLists.txt).
if(VYRN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VYRN_FUZZ needs clang (libFuzzer): configure with CXX=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_package(Threads REQUIRED)

# vyrn_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [QT])
# One test executable per folder of tests/. Tests are listed when CTest runs, so
# a sanitizer build never runs them at build time. QT marks tests that need a
# display: they link Qt's test helpers and run on Qt's offscreen platform.
function(vyrn_add_test name)
    cmake_parse_arguments(T "QT" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set(_props TIMEOUT 120)
    if(T_LABELS)
        list(APPEND _props LABELS "${T_LABELS}")
    endif()
    # Backups and simulated EEPROMs of a test run land in the build, never in
    # the state folder of the user running the tests; tests that look at them
    # point XDG_STATE_HOME at a folder of their own.
    # Under Wine that folder is the build's own prefix (Wine takes LOCALAPPDATA
    # from the prefix, not from the environment).
    set(_environment "XDG_STATE_HOME=${PROJECT_BINARY_DIR}/test-state")
    if(T_QT)
        target_link_libraries(${name} PRIVATE Qt6::Test)
        list(APPEND _environment "QT_QPA_PLATFORM=offscreen")
    endif()
    list(APPEND _props ENVIRONMENT "${_environment}")
    # Under an emulator the listing starts it first (Wine makes its prefix at the first run).
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES ${_props})
endfunction()
