# Installation layout and the Debian package (cpack -G DEB).
include(GNUInstallDirs)

set(KELVORIN_APP_ID "example.kelvorin.desktop" CACHE STRING
    "Application identifier: names the desktop entry, the icons, the log folder and the bus name")
# The desktop entry names the program as found on PATH, so it is right for any prefix.
set(KELVORIN_INSTALLED_PROGRAM kelvorin-desktop)

configure_file(packaging/kelvorin-desktop.desktop.in
               ${CMAKE_CURRENT_BINARY_DIR}/packaging/${KELVORIN_APP_ID}.desktop @ONLY)
configure_file(packaging/kelvorin-desktop.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/packaging/${KELVORIN_APP_ID}.metainfo.xml @ONLY)

install(TARGETS kelvorin-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kelvorin_gtk_runtime LIBRARY DESTINATION ${KELVORIN_GTK_MODULE_DIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/${KELVORIN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/${KELVORIN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(icon 32x32 128x128 256x256)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/icons/${icon}.png)
    install(FILES icons/${icon}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon}/apps
            RENAME ${KELVORIN_APP_ID}.png)
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvorin-desktop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Kelvorin)
set(CPACK_PACKAGE_CONTACT "Kelvorin <desktop@kelvorin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Kelvorin desktop shell")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kelvorin desktop shell\n The Kelvorin web application in its own window, with sign-in\n links opened in the window.")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
