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
# The Debian documentation: the licence, the changelog and the manual page, compressed as
# Debian wants them (gzip -9 without a name or time stamp, so the bytes do not change).
configure_file(packaging/kelvorin-desktop.1.in
               ${CMAKE_CURRENT_BINARY_DIR}/packaging/kelvorin-desktop.1 @ONLY)
set(kelvorin_gzipped_docs)
foreach(doc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog
            ${CMAKE_CURRENT_BINARY_DIR}/packaging/kelvorin-desktop.1)
  get_filename_component(name ${doc} NAME)
  set(gzipped ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${doc} ${gzipped}
    DEPENDS ${doc}
    VERBATIM)
  list(APPEND kelvorin_gzipped_docs ${gzipped})
endforeach()
add_custom_target(kelvorin_package_docs ALL DEPENDS ${kelvorin_gzipped_docs})
install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvorin-desktop)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/kelvorin-desktop.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

foreach(icon 32x32 128x128 256x256)
  install(FILES icons/${icon}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon}/apps
          RENAME ${KELVORIN_APP_ID}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvorin-desktop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Kelvorin)
set(CPACK_PACKAGE_CONTACT "Kelvorin <desktop@kelvorin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Kelvorin web application in its own window")
# The long description; CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Shows the Kelvorin web application in one window with an embedded web view,
with an offline page that keeps retrying while the service cannot be reached.
Sign-in links that the desktop or a second launch hands over open in the
window; one instance runs per user.")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package holds the program without its debugging data (about 1.4 MB instead of 35 MB),
# whatever the build type of the tree it is made from. CPack strips its own staged copy, so
# the build tree keeps its symbols for debuggers and the test runs.
set(CPACK_STRIP_FILES ON)
include(CPack)
