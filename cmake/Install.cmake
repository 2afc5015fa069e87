# What `cmake --install` puts under the prefix (GNUInstallDirs), in two components, one package each:
# runtime (vexla-widget)
#   bin/vexla-widget, and lib/vexla-widget/ the modules it loads when a command needs them
#   share/vexla-widget/      the gallery's states, where `gallery` looks when none lie beside the
#                            binary; the autostart entry, for a user to copy to ~/.config/autostart
#   share/applications/      the desktop entry, its names translated from po/desktop
#   share/icons/hicolor/     the icon, the widget's ring drawn at build time by the program's views
#   share/man/man1/          the manual page, and share/bash-completion/completions/ the completion,
#                            both written at build time from the command table --help reads
#   share/locale/            the message catalogues (po/'s to install)
#   share/doc/vexla-widget/  copyright and changelog
# dev (libvexla-snapshot-dev)
#   lib/, include/vexla-snapshot/, lib/pkgconfig/, lib/cmake/VexlaShared/
#                            the snapshot library for the main application
#   share/doc/libvexla-snapshot-dev/  copyright and changelog
# The sandbox policy is compiled into the program: no file installed here can widen it.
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
# The packages and the components they are made of (Packaging.cmake).
set(VEXLA_PACKAGES vexla-widget libvexla-snapshot-dev)
set(VEXLA_PACKAGE_COMPONENTS runtime dev)
set(VEXLA_SUMMARY "the Vexla health widget on the desktop")
set(VEXLA_DESCRIPTION
    "vexla-widget shows the machine's health score, its free space and the junk Vexla can clean, as a \
widget on the desktop, as pictures and as JSON for other programs. It reads what the Vexla \
application writes to Library/Application Support/Vexla/widget.json under the user's home, in a \
confined process of its own.")

# The program, and the modules it loads on demand in lib/vexla-widget beside bin (not the multiarch
# folder: the program finds them from its own location, whatever the prefix).
install(TARGETS vexla-widget RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
foreach(module IN ITEMS ui-drawing-module widgetkit-session-module widgetkit-desktop-module widgetkit-font-caches-module)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION lib/${VEXLA_PROGRAM} COMPONENT runtime)
  endif()
endforeach()
# An install that strips also drops what a distribution's package leaves out of its binaries: the
# compilers' identification (.comment) and the .note section.
set(runtime_binaries ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:vexla-widget>)
foreach(module IN ITEMS ui-drawing-module widgetkit-session-module widgetkit-desktop-module widgetkit-font-caches-module)
  if(TARGET ${module})
    list(APPEND runtime_binaries lib/${VEXLA_PROGRAM}/$<TARGET_FILE_NAME:${module}>)
  endif()
endforeach()
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  foreach(file IN ITEMS ${runtime_binaries})
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()" COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/VexlaWidget/VexlaWidget.gallery.json DESTINATION ${VEXLA_DATADIR}
        COMPONENT runtime)
include(${CMAKE_CURRENT_LIST_DIR}/DesktopEntries.cmake)
install(FILES ${VEXLA_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
# Not etc/xdg/autostart: there it would start the widget at every login of every user of the machine
# the moment the package is installed, and be a configuration file the package must manage. Kept
# with the program's data, each user opts in by copying it to ~/.config/autostart.
install(FILES ${VEXLA_AUTOSTART_ENTRY} DESTINATION ${VEXLA_DATADIR} COMPONENT runtime)
include(${CMAKE_CURRENT_LIST_DIR}/Icon.cmake)

# The manual page and bash completion, from the same table as --help.
add_executable(write-host-documents ${PROJECT_SOURCE_DIR}/Platform/WidgetKit/Host/Commands/Tools/WriteHostDocuments.cpp)
target_link_libraries(write-host-documents PRIVATE widgetkit-host)
set(VEXLA_DOCUMENTS_DIR ${PROJECT_BINARY_DIR}/documents)
set(VEXLA_MANUAL ${VEXLA_DOCUMENTS_DIR}/${VEXLA_PROGRAM}.1)
set(VEXLA_COMPLETION ${VEXLA_DOCUMENTS_DIR}/${VEXLA_PROGRAM})
# The sections the table knows nothing of, from data/manual; their paths name the prefix.
set(VEXLA_MANUAL_SECTIONS FILES=${PROJECT_SOURCE_DIR}/data/manual/FILES
                          ENVIRONMENT=${PROJECT_SOURCE_DIR}/data/manual/ENVIRONMENT
                          EXAMPLES=${PROJECT_SOURCE_DIR}/data/manual/EXAMPLES)
set(VEXLA_MANUAL_SOURCES ${PROJECT_SOURCE_DIR}/data/manual/FILES ${PROJECT_SOURCE_DIR}/data/manual/ENVIRONMENT
                         ${PROJECT_SOURCE_DIR}/data/manual/EXAMPLES)
add_custom_command(
  OUTPUT ${VEXLA_MANUAL}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VEXLA_DOCUMENTS_DIR}
  COMMAND write-host-documents manual ${VEXLA_MANUAL} ${VEXLA_PROGRAM} ${PROJECT_VERSION} ${VEXLA_SUMMARY}
          ${VEXLA_DESCRIPTION} ${CMAKE_INSTALL_PREFIX} ${VEXLA_MANUAL_SECTIONS}
  # Compressed without a name or time stamp, so that the same page gives the same bytes.
  COMMAND gzip -9nkf ${VEXLA_MANUAL}
  DEPENDS write-host-documents ${VEXLA_MANUAL_SOURCES}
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
# Written again when installed, for the prefix it is installed under (/usr in the package), so that
# its FILES name the files where they are.
install(CODE "set(page \"${VEXLA_DOCUMENTS_DIR}/installed/${VEXLA_PROGRAM}.1\")
  file(MAKE_DIRECTORY \"${VEXLA_DOCUMENTS_DIR}/installed\")
  execute_process(COMMAND \"$<TARGET_FILE:write-host-documents>\" manual \"\${page}\" ${VEXLA_PROGRAM}
                          \"${PROJECT_VERSION}\" \"${VEXLA_SUMMARY}\" \"${VEXLA_DESCRIPTION}\" \"\${CMAKE_INSTALL_PREFIX}\"
                          ${VEXLA_MANUAL_SECTIONS} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND gzip -9nkf \"\${page}\" COMMAND_ERROR_IS_FATAL ANY)
  file(INSTALL \"\${page}.gz\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\")"
  COMPONENT runtime)
install(FILES ${VEXLA_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        COMPONENT runtime)

# Copyright and a changelog in each package's own folder, where a Debian system looks for them.
set(changelogs)
foreach(package component IN ZIP_LISTS VEXLA_PACKAGES VEXLA_PACKAGE_COMPONENTS)
  set(VEXLA_CHANGELOG_PACKAGE ${package})
  set(changelog ${VEXLA_DOCUMENTS_DIR}/changelogs/${package}/changelog)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${changelog} @ONLY)
  add_custom_command(
    OUTPUT ${changelog}.gz
    COMMAND gzip -9nkf ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/changelog.in
    VERBATIM)
  list(APPEND changelogs ${changelog}.gz)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright ${changelog}.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
add_custom_target(changelog ALL DEPENDS ${changelogs})

# The snapshot library: the archive, the headers WidgetSnapshot.h includes (and nothing else of the
# platform), a pkg-config file and a CMake package, both relocatable with the prefix.
install(TARGETS vexla-snapshot EXPORT VexlaSharedTargets ARCHIVE DESTINATION ${VEXLA_LIBDIR} COMPONENT dev)
# An install that strips (cmake --install --strip, cpack) strips the archive of its debug information
# as the distribution's packages do, keeping every symbol a program links against.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment --remove-section=.note
                          --enable-deterministic-archives
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VEXLA_LIBDIR}/libvexla-snapshot.a\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT dev)
set(VEXLA_SNAPSHOT_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vexla-snapshot)
install(FILES ${PROJECT_SOURCE_DIR}/VexlaShared/WidgetSnapshot.h ${PROJECT_SOURCE_DIR}/VexlaShared/HealthGrade.h
        DESTINATION ${VEXLA_SNAPSHOT_INCLUDEDIR}/VexlaShared COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/Platform/Foundation/CodingKey.h ${PROJECT_SOURCE_DIR}/Platform/Foundation/Date.h
              ${PROJECT_SOURCE_DIR}/Platform/Foundation/JSONDecoder.h
              ${PROJECT_SOURCE_DIR}/Platform/Foundation/JSONEncoder.h
        DESTINATION ${VEXLA_SNAPSHOT_INCLUDEDIR}/Foundation COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/Platform/UI/Color.h DESTINATION ${VEXLA_SNAPSHOT_INCLUDEDIR}/UI COMPONENT dev)

set(VEXLA_CMAKE_PACKAGE_DIR ${VEXLA_LIBDIR}/cmake/VexlaShared)
install(EXPORT VexlaSharedTargets NAMESPACE VexlaShared:: DESTINATION ${VEXLA_CMAKE_PACKAGE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VexlaSharedConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/VexlaSharedConfig.cmake
                              INSTALL_DESTINATION ${VEXLA_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VexlaSharedConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VexlaSharedConfig.cmake ${PROJECT_BINARY_DIR}/VexlaSharedConfigVersion.cmake
        DESTINATION ${VEXLA_CMAKE_PACKAGE_DIR} COMPONENT dev)

# The prefix as seen from the pkg-config file's own folder, so that the file holds no absolute path.
file(RELATIVE_PATH VEXLA_PC_PREFIX /${VEXLA_LIBDIR}/pkgconfig /)
configure_file(${PROJECT_SOURCE_DIR}/cmake/vexla-snapshot.pc.in ${PROJECT_BINARY_DIR}/vexla-snapshot.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vexla-snapshot.pc DESTINATION ${VEXLA_LIBDIR}/pkgconfig COMPONENT dev)
