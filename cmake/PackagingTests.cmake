# The installed layout and the Debian packages, tested from the built tree. Not in sanitizer builds:
# the archive's objects would then ask every program that links it for the sanitizer's runtime.
add_test(NAME Packaging.InstallDependenciesScript
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/Packaging/install-deps-test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(Packaging.InstallDependenciesScript PROPERTIES TIMEOUT 120)

if(VEXLA_SANITIZE OR VEXLA_TSAN)
  return()
endif()

add_test(NAME Packaging.InstallAndLinkSnapshotLibrary
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/Packaging/install-test.sh ${PROJECT_BINARY_DIR}
                 ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND} ${CMAKE_CXX_COMPILER})
set_tests_properties(Packaging.InstallAndLinkSnapshotLibrary PROPERTIES TIMEOUT 300)

# The installed desktop entries, translated, as the desktop reads them.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  add_test(NAME DesktopEntries.TranslatedValidate
           COMMAND ${DESKTOP_FILE_VALIDATE} ${VEXLA_DESKTOP_ENTRY} ${VEXLA_AUTOSTART_ENTRY})
  set_tests_properties(DesktopEntries.TranslatedValidate PROPERTIES FAIL_REGULAR_EXPRESSION "error|warning|hint")
endif()

find_program(LINTIAN lintian)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(HARDENING_CHECK hardening-check)
if(LINTIAN AND DPKG_SHLIBDEPS AND HARDENING_CHECK)
  add_test(NAME Packaging.DebianPackages
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/Packaging/debian-packages-test.sh ${PROJECT_BINARY_DIR}
                   ${PROJECT_SOURCE_DIR} ${CMAKE_CPACK_COMMAND} ${LINTIAN} ${HARDENING_CHECK})
  set_tests_properties(Packaging.DebianPackages PROPERTIES TIMEOUT 600)
endif()
