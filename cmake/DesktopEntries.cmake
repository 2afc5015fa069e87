# The desktop entries with their Name, GenericName, Comment and Keywords in every language of
# po/desktop/LINGUAS (msgfmt --desktop), into the build folder, from the untranslated entries in
# data/. Included by Install.cmake; sets VEXLA_DESKTOP_ENTRY and VEXLA_AUTOSTART_ENTRY.
find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)
find_program(XGETTEXT_EXECUTABLE xgettext)

set(VEXLA_DESKTOP_CATALOGUES ${PROJECT_SOURCE_DIR}/po/desktop)
file(STRINGS ${VEXLA_DESKTOP_CATALOGUES}/LINGUAS desktop_languages REGEX "^[^#]")
string(REGEX MATCHALL "[^ \t]+" desktop_languages "${desktop_languages}")
set(desktop_sources ${VEXLA_DESKTOP_CATALOGUES}/LINGUAS)
foreach(language IN LISTS desktop_languages)
  list(APPEND desktop_sources ${VEXLA_DESKTOP_CATALOGUES}/${language}.po)
endforeach()

set(VEXLA_DESKTOP_ENTRIES_DIR ${PROJECT_BINARY_DIR}/desktop-entries)
set(desktop_entries)
foreach(entry IN ITEMS vexla-widget vexla-widget-autostart)
  set(template ${PROJECT_SOURCE_DIR}/data/${entry}.desktop)
  set(translated ${VEXLA_DESKTOP_ENTRIES_DIR}/${entry}.desktop)
  add_custom_command(
    OUTPUT ${translated}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VEXLA_DESKTOP_ENTRIES_DIR}
    COMMAND ${MSGFMT_EXECUTABLE} --desktop --template=${template} -d ${VEXLA_DESKTOP_CATALOGUES}
            -o ${translated}
    DEPENDS ${template} ${desktop_sources}
    COMMENT "Translating ${entry}.desktop"
    VERBATIM)
  list(APPEND desktop_entries ${translated})
endforeach()
add_custom_target(desktop-entries ALL DEPENDS ${desktop_entries})
set(VEXLA_DESKTOP_ENTRY ${VEXLA_DESKTOP_ENTRIES_DIR}/vexla-widget.desktop)
set(VEXLA_AUTOSTART_ENTRY ${VEXLA_DESKTOP_ENTRIES_DIR}/vexla-widget-autostart.desktop)

# `cmake --build <dir> --target desktop-pot` makes the entries' template again; the catalogues are
# then merged with msgmerge by hand.
if(XGETTEXT_EXECUTABLE)
  add_custom_target(desktop-pot
    COMMAND ${XGETTEXT_EXECUTABLE} --language=Desktop --from-code=UTF-8 --package-name=${VEXLA_PROGRAM}
            --directory=${PROJECT_SOURCE_DIR} --output=${VEXLA_DESKTOP_CATALOGUES}/vexla-widget-desktop.pot
            data/vexla-widget.desktop data/vexla-widget-autostart.desktop
    COMMENT "Extracting vexla-widget-desktop.pot from the desktop entries"
    VERBATIM)
endif()
