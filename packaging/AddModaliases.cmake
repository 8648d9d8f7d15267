# Run by CPack after it has packed the .deb: adds the Modaliases field
# (CPACK_VYRN_MODALIASES) to the package's control data. The files and the
# maintainer scripts stay as CPack packed them.
foreach(_package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT _package MATCHES "\\.deb$")
        continue()
    endif()
    set(_tree "${_package}.tree")
    file(REMOVE_RECURSE "${_tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${_package}" "${_tree}"
                    COMMAND_ERROR_IS_FATAL ANY)
    file(READ "${_tree}/DEBIAN/control" _control)
    string(STRIP "${_control}" _control)
    file(WRITE "${_tree}/DEBIAN/control" "${_control}\nModaliases: ${CPACK_VYRN_MODALIASES}\n")
    execute_process(COMMAND dpkg-deb --root-owner-group --build "${_tree}" "${_package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${_tree}")
endforeach()
