# What `cmake --install` puts under the prefix (GNUInstallDirs):
#   bin/vexla-widget, and lib/vexla-widget/ the modules it loads when a command needs them
#   share/vexla-widget/      the entitlements, where the extension looks when none lies beside the
#                            binary; the autostart entry, for a user to copy to ~/.config/autostart
#   share/applications/      the desktop entry
#   share/man/man1/          the manual page, and share/bash-completion/completions/ the completion,
#                            both written at build time from the command table --help reads
#   share/doc/vexla-widget/  copyright and changelog
#   lib/, include/vexla-snapshot/, lib/pkgconfig/, lib/cmake/VexlaShared/
#                            the snapshot library for the main application
# The message catalogues are po/'s to install.
include(CMakePackageConfigHelpers)

# Libraries, their pkg-config file and CMake package in the multiarch folder where the system has one
# (lib/x86_64-linux-gnu), whatever the prefix: pkg-config and find_package search it under /usr and
# /usr/local alike, and a cross build finds the right architecture's files.
set(VEXLA_LIBDIR ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
  set(VEXLA_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()

set(VEXLA_PROGRAM vexla-widget)
set(VEXLA_DATADIR ${CMAKE_INSTALL_DATADIR}/${VEXLA_PROGRAM})
set(VEXLA_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${VEXLA_PROGRAM})
set(VEXLA_SUMMARY "the Vexla health widget on the desktop")
set(VEXLA_DESCRIPTION
    "vexla-widget shows the machine's health score, its free space and the junk Vexla can clean, as a \
widget on the desktop, as pictures and as JSON for other programs. It reads what the Vexla \
application writes to Library/Application Support/Vexla/widget.json under the user's home, in a \
confined process of its own.")

# The program, and the modules it loads on demand in lib/vexla-widget beside bin (not the multiarch
# folder: the program finds them from its own location, whatever the prefix).
install(TARGETS vexla-widget RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(module IN ITEMS ui-drawing-module widgetkit-session-module widgetkit-desktop-module)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION lib/${VEXLA_PROGRAM})
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/VexlaWidget/VexlaWidget.entitlements DESTINATION ${VEXLA_DATADIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/vexla-widget.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# Not etc/xdg/autostart: there it would start the widget at every login of every user of the machine
# the moment the package is installed, and be a configuration file the package must manage. Kept
# with the program's data, each user opts in by copying it to ~/.config/autostart.
install(FILES ${PROJECT_SOURCE_DIR}/data/vexla-widget-autostart.desktop DESTINATION ${VEXLA_DATADIR})

# The manual page and bash completion, from the same table as --help.
add_executable(write-host-documents ${PROJECT_SOURCE_DIR}/Platform/WidgetKit/Host/Tools/WriteHostDocuments.cpp)
target_link_libraries(write-host-documents PRIVATE widgetkit-host)
set(VEXLA_DOCUMENTS_DIR ${PROJECT_BINARY_DIR}/documents)
set(VEXLA_MANUAL ${VEXLA_DOCUMENTS_DIR}/${VEXLA_PROGRAM}.1)
set(VEXLA_COMPLETION ${VEXLA_DOCUMENTS_DIR}/${VEXLA_PROGRAM})
add_custom_command(
  OUTPUT ${VEXLA_MANUAL}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VEXLA_DOCUMENTS_DIR}
  COMMAND write-host-documents manual ${VEXLA_MANUAL} ${VEXLA_PROGRAM} ${PROJECT_VERSION} ${VEXLA_SUMMARY}
          ${VEXLA_DESCRIPTION}
  # Compressed without a name or time stamp, so that the same page gives the same bytes.
  COMMAND gzip -9nkf ${VEXLA_MANUAL}
  DEPENDS write-host-documents
  COMMENT "Writing the manual page"
  VERBATIM)
add_custom_command(
  OUTPUT ${VEXLA_COMPLETION}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VEXLA_DOCUMENTS_DIR}
  COMMAND write-host-documents completion ${VEXLA_COMPLETION} ${VEXLA_PROGRAM}
  DEPENDS write-host-documents
  COMMENT "Writing the bash completion"
  VERBATIM)
add_custom_target(host-documents ALL DEPENDS ${VEXLA_MANUAL}.gz ${VEXLA_COMPLETION})
install(FILES ${VEXLA_MANUAL}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VEXLA_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Copyright and changelog, where a Debian system looks for them.
set(VEXLA_CHANGELOG ${VEXLA_DOCUMENTS_DIR}/changelog)
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${VEXLA_CHANGELOG} @ONLY)
add_custom_command(
  OUTPUT ${VEXLA_CHANGELOG}.gz
  COMMAND gzip -9nkf ${VEXLA_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/changelog.in
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${VEXLA_CHANGELOG}.gz)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright ${VEXLA_CHANGELOG}.gz DESTINATION ${VEXLA_DOCDIR})

# The snapshot library: the archive, the headers WidgetSnapshot.h includes (and nothing else of the
# platform), a pkg-config file and a CMake package, both relocatable with the prefix.
install(TARGETS vexla-snapshot EXPORT VexlaSharedTargets ARCHIVE DESTINATION ${VEXLA_LIBDIR})
set(VEXLA_SNAPSHOT_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vexla-snapshot)
install(FILES ${PROJECT_SOURCE_DIR}/VexlaShared/WidgetSnapshot.h ${PROJECT_SOURCE_DIR}/VexlaShared/HealthGrade.h
        DESTINATION ${VEXLA_SNAPSHOT_INCLUDEDIR}/VexlaShared)
install(FILES ${PROJECT_SOURCE_DIR}/Platform/Foundation/CodingKey.h ${PROJECT_SOURCE_DIR}/Platform/Foundation/Date.h
              ${PROJECT_SOURCE_DIR}/Platform/Foundation/JSONDecoder.h
              ${PROJECT_SOURCE_DIR}/Platform/Foundation/JSONEncoder.h
        DESTINATION ${VEXLA_SNAPSHOT_INCLUDEDIR}/Foundation)
install(FILES ${PROJECT_SOURCE_DIR}/Platform/UI/Color.h DESTINATION ${VEXLA_SNAPSHOT_INCLUDEDIR}/UI)

set(VEXLA_CMAKE_PACKAGE_DIR ${VEXLA_LIBDIR}/cmake/VexlaShared)
install(EXPORT VexlaSharedTargets NAMESPACE VexlaShared:: DESTINATION ${VEXLA_CMAKE_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VexlaSharedConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/VexlaSharedConfig.cmake
                              INSTALL_DESTINATION ${VEXLA_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VexlaSharedConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VexlaSharedConfig.cmake ${PROJECT_BINARY_DIR}/VexlaSharedConfigVersion.cmake
        DESTINATION ${VEXLA_CMAKE_PACKAGE_DIR})

# The prefix as seen from the pkg-config file's own folder, so that the file holds no absolute path.
file(RELATIVE_PATH VEXLA_PC_PREFIX /${VEXLA_LIBDIR}/pkgconfig /)
configure_file(${PROJECT_SOURCE_DIR}/cmake/vexla-snapshot.pc.in ${PROJECT_BINARY_DIR}/vexla-snapshot.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vexla-snapshot.pc DESTINATION ${VEXLA_LIBDIR}/pkgconfig)
