# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the zip and the installer from a Windows build (the target
# vyrn_windows_packages runs it):
#   cmake -DBUILD_DIR=... -DPACKAGE=... -DVERSION=... -DSTRIP=... -DMAKENSIS=... -DSCRIPT=...
#         -DICON=...
#         -P MakePackages.cmake
# Both are made from what the build installs, into a folder made afresh each
# time, so that nothing left from an earlier build slips in.
set(_stage ${BUILD_DIR}/windows-package)
set(_root ${_stage}/${PACKAGE})
file(REMOVE_RECURSE ${_stage})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
        message(FATAL_ERROR "failed (${_status}): ${ARGN}")
    endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${_root} --component programs)
# The debugging data of the programs and of the DLLs taken from the toolchain
# is most of their size and of no use to a user.
file(GLOB_RECURSE _binaries ${_root}/*.exe ${_root}/*.dll)
run(${STRIP} --strip-unneeded ${_binaries})
file(REMOVE ${BUILD_DIR}/${PACKAGE}.zip)
run(${CMAKE_COMMAND} -E chdir ${_stage}
    ${CMAKE_COMMAND} -E tar cf ${BUILD_DIR}/${PACKAGE}.zip --format=zip ${PACKAGE})

# The installer's list of files: what it puts into the installation folder,
# and what its uninstaller deletes there, and no other file.
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${_root} --component launchers --strip)
file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE ${_root} ${_root}/*)
list(SORT _files)
set(_install "!macro InstallFiles\n")
set(_uninstall "!macro UninstallFiles\n")
set(_folders)
set(_folder_of_last "-")
set(_bytes 0)
foreach(_file IN LISTS _files)
    get_filename_component(_folder "${_file}" DIRECTORY)
    string(REPLACE "/" "\\" _windows_file "${_file}")
    string(REPLACE "/" "\\" _windows_folder "${_folder}")
    if(NOT _folder STREQUAL _folder_of_last)
        string(APPEND _install "    SetOutPath \"$INSTDIR\\${_windows_folder}\"\n")
        set(_folder_of_last "${_folder}")
        if(_folder)
            list(APPEND _folders "${_windows_folder}")
        endif()
    endif()
    string(APPEND _install "    File \"${_root}/${_file}\"\n")
    string(APPEND _uninstall "    Delete \"$INSTDIR\\${_windows_file}\"\n")
    file(SIZE "${_root}/${_file}" _size)
    math(EXPR _bytes "${_bytes} + ${_size}")
endforeach()
# Deepest first; each only when empty.
list(REMOVE_DUPLICATES _folders)
list(SORT _folders)
list(REVERSE _folders)
foreach(_folder IN LISTS _folders)
    string(APPEND _uninstall "    RMDir \"$INSTDIR\\${_folder}\"\n")
endforeach()
string(APPEND _install "    SetOutPath \"$INSTDIR\"\n!macroend\n")
string(APPEND _uninstall "!macroend\n")
math(EXPR _kilobytes "(${_bytes} + 1023) / 1024")
file(WRITE ${_stage}/files.nsh "${_install}${_uninstall}")

run(${MAKENSIS} -V2 -WX -NOCD -DVERSION=${VERSION} -DFILE_LIST=${_stage}/files.nsh
    -DSIZE_KB=${_kilobytes} -DICON=${ICON} -DOUTFILE=${BUILD_DIR}/${PACKAGE}-setup.exe ${SCRIPT})
message(STATUS "Made ${BUILD_DIR}/${PACKAGE}.zip and ${BUILD_DIR}/${PACKAGE}-setup.exe")
