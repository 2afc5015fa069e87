# Signs an entitlements property list into a program, as the widget's home platform signs them into
# the executable: the file's bytes become data of the program itself, the only entitlements the
# sandbox obeys (Platform/WidgetKit/Sandbox/SignedEntitlements.h). No file found at run time can widen
# or switch them off, whether the program runs from its build tree, installed, copied or replaced.
function(sign_entitlements target entitlements)
  get_filename_component(entitlements ${entitlements} ABSOLUTE)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}-signed-entitlements.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${entitlements} -DOUTPUT=${source}
            -P ${PROJECT_SOURCE_DIR}/cmake/SignedEntitlementsSource.cmake
    DEPENDS ${entitlements} ${PROJECT_SOURCE_DIR}/cmake/SignedEntitlementsSource.cmake
    COMMENT "Signing ${entitlements} into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
endfunction()
