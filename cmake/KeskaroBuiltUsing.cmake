# Run by CPack once the package is made (CPACK_POST_BUILD_SCRIPTS): CPack writes no Built-Using
# field, so the package is unpacked, the field added after Depends, and the package built again
# with the same files.
if(NOT CPACK_KESKARO_BUILT_USING)
    return()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(tree "${package}.arbre")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb -R "${package}" "${tree}" RESULT_VARIABLE unpacked)
    if(NOT unpacked EQUAL 0)
        message(FATAL_ERROR "Le paquet ${package} n'a pas pu être défait.")
    endif()
    file(READ "${tree}/DEBIAN/control" control)
    if(NOT control MATCHES "\nBuilt-Using:")
        string(REGEX REPLACE "(\nDepends:[^\n]*)" "\\1\nBuilt-Using: ${CPACK_KESKARO_BUILT_USING}"
               control "${control}")
        file(WRITE "${tree}/DEBIAN/control" "${control}")
    endif()
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${package}"
                    RESULT_VARIABLE built OUTPUT_QUIET)
    file(REMOVE_RECURSE "${tree}")
    if(NOT built EQUAL 0)
        message(FATAL_ERROR "Le paquet ${package} n'a pas pu être refait.")
    endif()
endforeach()
