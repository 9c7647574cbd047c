# Installing the program, two ways:
#   cmake --install build --prefix ~/Vantrelic
#       a portable folder: the program, vantrelic-publish and the sample Language.ini side by
#       side, and the program keeps its files beside them as it always has;
#   cmake --install build --prefix /usr --component system   (what the package holds)
#       the usual layout of an installed program: bin/, the sample language file and the
#       starter catalogue under share/vantrelic, the desktop entry, the icons, the metainfo,
#       the manual pages and the package's copyright and changelog; the program keeps its
#       files in the user's data folder, because its folder is a bin folder, and seeds it
#       from share/vantrelic at its first start.
include(GNUInstallDirs)
find_program(GZIP_PROGRAM gzip REQUIRED)

set(VANTRELIC_APP_ID org.example.vantrelic)
set(VANTRELIC_PROGRAMS vantrelic)
if(TARGET vantrelic-publish)
  list(APPEND VANTRELIC_PROGRAMS vantrelic-publish)
endif()

# Portable folder (a plain install).
install(TARGETS ${VANTRELIC_PROGRAMS} RUNTIME DESTINATION . COMPONENT portable)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/data/Language.ini)
  install(FILES data/Language.ini DESTINATION . COMPONENT portable)
endif()

# Installed copy.
install(TARGETS ${VANTRELIC_PROGRAMS}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT system EXCLUDE_FROM_ALL)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/data/Language.ini)
  install(FILES data/Language.ini
    DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrelic COMPONENT system EXCLUDE_FROM_ALL)
endif()
install(FILES data/${VANTRELIC_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT system EXCLUDE_FROM_ALL)
install(FILES data/${VANTRELIC_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT system EXCLUDE_FROM_ALL)
install(DIRECTORY data/icons/hicolor
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT system EXCLUDE_FROM_ALL)
# The starter catalogue (tools/CMakeLists.txt builds it from data/starter). A portable folder
# does without: its first start makes an empty catalogue, as it always has.
if(VANTRELIC_STARTER_CATALOGUE)
  install(FILES ${VANTRELIC_STARTER_CATALOGUE}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrelic COMPONENT system EXCLUDE_FROM_ALL)
endif()

# Manual pages and the Debian changelog, compressed as Debian ships them: gzip -9n keeps
# neither name nor time stamp, so the same sources make the same files. The manual pages
# take the project's version.
set(VANTRELIC_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
set(VANTRELIC_DOC_SOURCES)
set(VANTRELIC_DOC_FILES)
foreach(page vantrelic.1 vantrelic-publish.1)
  configure_file(data/${page} ${VANTRELIC_DOC_DIR}/${page} @ONLY)
  list(APPEND VANTRELIC_DOC_SOURCES ${VANTRELIC_DOC_DIR}/${page})
endforeach()
configure_file(data/changelog ${VANTRELIC_DOC_DIR}/changelog COPYONLY)
list(APPEND VANTRELIC_DOC_SOURCES ${VANTRELIC_DOC_DIR}/changelog)
foreach(source ${VANTRELIC_DOC_SOURCES})
  add_custom_command(OUTPUT ${source}.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${source}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND VANTRELIC_DOC_FILES ${source}.gz)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${VANTRELIC_DOC_FILES})
install(FILES ${VANTRELIC_DOC_DIR}/vantrelic.1.gz ${VANTRELIC_DOC_DIR}/vantrelic-publish.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT system EXCLUDE_FROM_ALL)
install(FILES data/copyright ${VANTRELIC_DOC_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantrelic COMPONENT system EXCLUDE_FROM_ALL)

# The Debian package: the installed copy under /usr. Its dependencies on shared libraries
# come from dpkg-shlibdeps, joined to the ones named here; what the program can do without
# is recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrelic)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of Easter eggs")
# Lines of at most 80 characters, as Debian's tools show them; an empty line is a new
# paragraph.
set(CPACK_PACKAGE_DESCRIPTION
  "Vantrelic keeps a catalogue of Easter eggs on your computer: hidden secrets
in games, films, programs, phones and more, in nine categories. Find an entry
by the beginning of its name, read it, view its screenshots, add, edit, move
and export entries, and download the ones you lack from an update server.
It starts with a catalogue of well-known Easter eggs. The interface is in
Russian.

Vantrelic хранит на вашем компьютере каталог пасхальных яиц: секретов игр,
фильмов, программ, телефонов и многого другого.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL system)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vantrelic <support@vantrelic.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vantrelic.example.org)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Russian texts of the standard buttons: they are part of the program's interface.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# The compact face the windows are laid out for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2")
include(CPack)
