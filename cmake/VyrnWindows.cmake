# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build, cross-compiled with mingw-w64 (cmake/windows/) and run
# under Wine: the same libraries and tests as on Linux, with the backends of
# platform/ that use the system's own services. Included from the top-level
# CMakeLists.txt on Windows only.

# The system's headers as Windows programs use them: wide-character entry
# points, no min/max macros, and the calls of Windows 8 and later
# (CancelIoEx, GetTickCount64, the console's virtual-terminal mode).
# mingw-w64's own C99 printf and scanf (%zu, %lld) rather than the C runtime's.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00
                        __USE_MINGW_ANSI_STDIO=1)

# The compiler's runtime (libstdc++, libgcc, winpthread) linked into each
# program, so that a program runs from wherever it lies without DLLs beside it.
option(VYRN_WINDOWS_STATIC_RUNTIME "Link the compiler's runtime into each Windows program" ON)
if(VYRN_WINDOWS_STATIC_RUNTIME)
    add_link_options(-static)
endif()

# Programs of the build run under Wine, through a script that gives the build
# a Wine prefix of its own: ctest runs the tests that way, and GoogleTest's
# listing of the tests too.
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/wine-run.in ${PROJECT_BINARY_DIR}/wine-run
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
               GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
endif()

# GoogleTest built from Debian's source package for the target: the host's
# libraries are Linux ones.
set(VYRN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's source, built for Windows")
macro(vyrn_add_googletest_from_source)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(${VYRN_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(_gtest_target gtest gtest_main gmock gmock_main)
        # GoogleTest's own warnings are not ours to fix.
        target_compile_options(${_gtest_target} PRIVATE -w)
        if(NOT TARGET GTest::${_gtest_target})
            add_library(GTest::${_gtest_target} ALIAS ${_gtest_target})
        endif()
    endforeach()
endmacro()
