# Installing the program, two ways:
#   cmake --install build --prefix ~/Vantrelic
#       a portable folder: the program, vantrelic-publish and the sample Language.ini side by
#       side, and the program keeps its files beside them as it always has;
#   cmake --install build --prefix /usr --component system   (what the package holds)
#       the usual layout of an installed program: bin/, the sample language file under
#       share/vantrelic, the desktop entry, the icons and the metainfo; the program keeps its
#       files in the user's data folder, because its folder is a bin folder.
include(GNUInstallDirs)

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

# The Debian package: the installed copy under /usr. Its dependencies on shared libraries
# come from dpkg-shlibdeps; what the program loads by name rather than links is recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrelic)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "каталог пасхальных яиц")
set(CPACK_PACKAGE_DESCRIPTION
  "Vantrelic хранит на вашем компьютере каталог пасхальных яиц: секретов игр, фильмов,
программ, телефонов и многого другого, с поиском по началу названия, снимками экрана
и загрузкой недостающих записей с сервера обновлений.")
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
# Qt's Russian texts of the standard buttons, and the compact face the windows are laid out for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation2")
include(CPack)
