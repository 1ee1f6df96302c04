# The Debian package, made by CPack from a tree configured with KESKARO_SYSTEM_INSTALL=ON
# and the prefix /usr (scripts/package-check.sh):
#   cmake -S . -B build-package -DKESKARO_SYSTEM_INSTALL=ON -DCMAKE_INSTALL_PREFIX=/usr
#   cmake --build build-package --target package     (or: cd build-package && cpack -G DEB)
# The flat program folder of run.sh makes no package: the target `package` exists in a tree
# configured for a system install only.
if(NOT KESKARO_SYSTEM_INSTALL)
    return()
endif()

set(KESKARO_MAINTAINER "Keskaro maintainers <maintainers@users.noreply.c-seed-65c06736.example>"
    CACHE STRING "Responsable du paquet Debian (Nom <adresse>)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME keskaro)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KESKARO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bank accounts of one person, in euros and francs")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
# Only what the tree installs: tests, benches and fuzz targets install nothing.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESKARO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (Qt, SQLite, libxlsxwriter) give the dependencies, added to
# those named here: Qt's French texts, without which the standard buttons of the questions say
# "Yes" and "No".
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# What shows the help page: the desktop's opener and a browser. Without them the Aide menu
# says where the page lies.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, firefox-esr | x-www-browser")
# SQLiteCpp is linked statically: its source package is named in Built-Using, as its licence
# is in the copyright file.
execute_process(COMMAND dpkg-query -W "-f=\${source:Package} (= \${source:Version})" libsqlitecpp-dev
                OUTPUT_VARIABLE CPACK_KESKARO_BUILT_USING RESULT_VARIABLE queried ERROR_QUIET)
if(queried EQUAL 0 AND CPACK_KESKARO_BUILT_USING MATCHES "^[a-z0-9.+-]+ \\(= [^)]+\\)$")
    set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/KeskaroBuiltUsing.cmake")
else()
    message(WARNING "La version de libsqlitecpp-dev est inconnue : le paquet n'aura pas de "
                    "champ Built-Using.")
    set(CPACK_KESKARO_BUILT_USING "")
endif()
# The long description, one paragraph in English and one in French; CPack indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Keskaro keeps the bank accounts of one person: operations entered by hand or
imported from the bank's statements (OFX, QIF, CSV), reconciliation with the
statement, categories, scheduled transfers, charts and reports, backups.
Amounts are shown in euros and in French francs. Veglinor checks the accounts
when the session opens, Zorvane converts between euros and francs,
keskaro-import imports a statement from the command line and keskaro-sync
exchanges the accounts with another computer through a shared folder. The
program speaks French.

Keskaro tient les comptes bancaires d'une personne : opérations saisies à la
main ou importées des relevés de la banque (OFX, QIF, CSV), pointage du
relevé, catégories, virements programmés, graphiques et états, sauvegardes.
Les montants sont affichés en euros et en francs. Veglinor vérifie les comptes
à l'ouverture de la session, Zorvane convertit les euros en francs,
keskaro-import importe un relevé en ligne de commande et keskaro-sync échange
les comptes avec un autre ordinateur par un dossier partagé.")
include(CPack)
