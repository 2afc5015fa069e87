# The installed layout and the Debian package, tested from the built tree. Not in sanitizer builds:
# the archive's objects would then ask every program that links it for the sanitizer's runtime.
if(VEXLA_SANITIZE OR VEXLA_TSAN)
  return()
endif()

add_test(NAME Packaging.InstallAndLinkSnapshotLibrary
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/Packaging/install-test.sh ${PROJECT_BINARY_DIR}
                 ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND} ${CMAKE_CXX_COMPILER})
set_tests_properties(Packaging.InstallAndLinkSnapshotLibrary PROPERTIES TIMEOUT 300)

find_program(LINTIAN lintian)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(LINTIAN AND DPKG_SHLIBDEPS)
  add_test(NAME Packaging.DebianPackageHasNoLintianErrors
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/Packaging/lintian-test.sh ${PROJECT_BINARY_DIR}
                   ${CMAKE_CPACK_COMMAND} ${LINTIAN})
  set_tests_properties(Packaging.DebianPackageHasNoLintianErrors PROPERTIES TIMEOUT 600)
endif()
