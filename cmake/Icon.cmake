# The program's icon in the hicolor theme: the widget's ring drawn by the widget's own views at build
# time (data/icon/DrawIcon.cpp), a scalable SVG and the bitmap sizes desktops ask for. Included by
# Install.cmake.
add_executable(draw-icon ${PROJECT_SOURCE_DIR}/data/icon/DrawIcon.cpp)
target_link_libraries(draw-icon PRIVATE VexlaShared ui-drawing)

set(VEXLA_ICON_THEME ${PROJECT_BINARY_DIR}/icons/hicolor)
set(VEXLA_ICON_SIZES 16 24 32 48 64 128 256)
set(VEXLA_ICON_FILES ${VEXLA_ICON_THEME}/scalable/apps/${VEXLA_PROGRAM}.svg)
add_custom_command(
  OUTPUT ${VEXLA_ICON_THEME}/scalable/apps/${VEXLA_PROGRAM}.svg
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VEXLA_ICON_THEME}/scalable/apps
  COMMAND draw-icon ${VEXLA_ICON_THEME}/scalable/apps/${VEXLA_PROGRAM}.svg
  DEPENDS draw-icon
  COMMENT "Drawing the scalable icon"
  VERBATIM)
foreach(size IN LISTS VEXLA_ICON_SIZES)
  set(folder ${VEXLA_ICON_THEME}/${size}x${size}/apps)
  add_custom_command(
    OUTPUT ${folder}/${VEXLA_PROGRAM}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND draw-icon ${folder}/${VEXLA_PROGRAM}.png ${size}
    DEPENDS draw-icon
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND VEXLA_ICON_FILES ${folder}/${VEXLA_PROGRAM}.png)
endforeach()
add_custom_target(icon ALL DEPENDS ${VEXLA_ICON_FILES})
install(DIRECTORY ${VEXLA_ICON_THEME} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT runtime)
