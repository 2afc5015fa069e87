# `cpack -G DEB` in the build folder: two packages from Install.cmake's components, under /usr:
#   vexla-widget           (runtime) the program, its modules and data, stripped
#   libvexla-snapshot-dev  (dev)     the snapshot library for the main application
# The runtime package's library dependencies are computed from its binaries (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexla-widget)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vexla)
set(CPACK_PACKAGE_CONTACT "Vexla developers <developers@vexla.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed for /usr under a staging folder (DESTDIR), so that what is written at install time (the
# manual page) names /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
# Stripped without keeping the debug information: the package carries none.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${VEXLA_PACKAGE_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME vexla-widget)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# The faces the widget is drawn in, DejaVu Sans the last fallback: without them it draws in whatever
# fontconfig finds, visibly wider.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "fonts-inter, fonts-quicksand, fonts-dejavu-core")
# Lines of the extended description, each under 80 columns as Debian asks.
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "health score, free space and junk of the machine as a desktop widget\n\
The Vexla widget shows the machine's health score, its free space and the junk\n\
Vexla can clean, in a small and a medium size on the desktop. Its command line\n\
also renders it to PNG, SVG and PDF, prints its timeline as JSON and checks the\n\
snapshot file the Vexla application writes, which it reads in a confined\n\
process of its own.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvexla-snapshot-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# A static archive: programs that link it need the JSON parser it calls.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libsimdjson-dev")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "Vexla widget snapshot library (development files)\n\
The snapshot record the Vexla application writes for its desktop widget, its\n\
storage under the user's home and the health grade, as a static C++20 library\n\
that links no drawing library.\n\
.\n\
This package holds the library, its headers, a pkg-config file\n\
(vexla-snapshot) and a CMake package (find_package(VexlaShared)).")

# CPack writes maintainer scripts that call ldconfig for any package with a shared object under
# /usr/lib. The modules in /usr/lib/vexla-widget are the program's own, loaded by path: the linker's
# cache has nothing to learn from them, and the package needs no maintainer script at all. Each
# package is made again without them once CPack has built it.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DropMaintainerScripts.cmake)
include(CPack)
