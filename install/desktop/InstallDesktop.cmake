# Writes the desktop launchers at install time, when the install prefix is known. A program
# folder of the user's own gets one beside the programs, starting them by absolute path, and
# one in the applications folder under the prefix, so that an install never writes outside its
# prefix. A system install gets the applications folder's only, starting the commands of bin/.
# Either names its icon from the icon theme.
# Expects SOURCE_DIR, STAGING_DIR, BIN_DIR (relative to the prefix), SYSTEM_INSTALL,
# APPLICATIONS_DIR and the PROJECT_VERSION of the tree.

function(desktop_string out value)
    # Inside a desktop file a string value escapes its backslashes.
    string(REPLACE "\\" "\\\\" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(desktop_exec out program)
    # The program is quoted as one argument; inside the quotes ", `, $ and \ are
    # escaped, and a field code never starts from a % of the path.
    string(REPLACE "\\" "\\\\" program "${program}")
    string(REPLACE "\"" "\\\"" program "${program}")
    string(REPLACE "`" "\\`" program "${program}")
    string(REPLACE "$" "\\$" program "${program}")
    string(REPLACE "%" "%%" program "${program}")
    desktop_string(program "\"${program}\"")
    set(${out} "${program}" PARENT_SCOPE)
endfunction()

cmake_path(SET programFolder NORMALIZE "${CMAKE_INSTALL_PREFIX}/${BIN_DIR}/")
if(IS_ABSOLUTE "${APPLICATIONS_DIR}")
    message(FATAL_ERROR "Le dossier des lanceurs doit être relatif au préfixe d'installation.")
endif()
file(MAKE_DIRECTORY "${STAGING_DIR}")
set(staging "${STAGING_DIR}")

foreach(program Keskaro Zorvane)
    string(TOLOWER "${program}" name)
    if(SYSTEM_INSTALL)
        set(DESKTOP_EXEC "${name}")
    else()
        desktop_exec(DESKTOP_EXEC "${programFolder}${program}")
    endif()
    set(DESKTOP_ICON "${name}")
    configure_file("${SOURCE_DIR}/${name}.desktop.in" "${staging}/${name}.desktop" @ONLY)
    if(NOT SYSTEM_INSTALL)
        file(INSTALL "${staging}/${name}.desktop"
             DESTINATION "${CMAKE_INSTALL_PREFIX}/${BIN_DIR}")
    endif()
    file(INSTALL "${staging}/${name}.desktop"
         DESTINATION "${CMAKE_INSTALL_PREFIX}/${APPLICATIONS_DIR}")
endforeach()
