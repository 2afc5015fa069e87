# `cpack -G DEB` in the build folder: one package, vexla-widget, holding everything Install.cmake
# installs, under /usr. Its library dependencies are computed from the binary (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexla-widget)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vexla)
set(CPACK_PACKAGE_CONTACT "Vexla developers <developers@vexla.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "health score, free space and junk of the machine as a desktop widget")
# Lines of the extended description, each under 80 columns as Debian asks.
set(CPACK_PACKAGE_DESCRIPTION
    "The Vexla widget shows the machine's health score, its free space and the junk\n\
Vexla can clean, in a small and a medium size on the desktop. Its command line\n\
also renders it to PNG, SVG and PDF, prints its timeline as JSON and checks the\n\
snapshot file the Vexla application writes, which it reads in a confined\n\
process of its own.\n\
.\n\
The package also holds the snapshot library the main application links to\n\
write that file, with its headers, a pkg-config file and a CMake package.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Programs that link the snapshot library need the JSON parser's headers and library.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS libsimdjson-dev)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
include(CPack)
