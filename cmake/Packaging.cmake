# `make deb`: a Debian package of the install tree through CPack. Its dependencies come
# from the binary (dpkg-shlibdeps), plus the plugins Qt loads at run time, which no
# linker sees: the Wayland platform, so the program runs natively on a Wayland desktop;
# and Qt's Italian translation, for the labels and buttons of Qt's own dialogs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quadrivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quadrivo developers")
set(CPACK_PACKAGE_CONTACT "The Quadrivo developers <quadrivo@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture viewer, slideshow and culling tool")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "picture viewer, slideshow and culling tool
 Quadrivo shows the JPEG, GIF and BMP pictures of a folder one after another,
 sorted by name: step through them, jump by name or thumbnail, run a timed
 slideshow, zoom and go full screen. Pictures can be set aside, reviewed, and
 kept or moved to the trash. The program speaks Italian.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only the program and its desktop files: the test libraries GoogleTest would install
# stay out.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
