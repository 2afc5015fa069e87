# What a program's bundle carries besides its code, built into the program as its home platform
# builds them into the bundle: the file's bytes become data of the program itself, behind a function
# the platform layer reads (Platform/WidgetKit). No file found at run time takes their place, whether
# the program runs from its build tree, installed, copied or replaced.
function(embed_bundle_file target function file)
  get_filename_component(file ${file} ABSOLUTE)
  get_filename_component(name ${file} NAME)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}-${function}.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${source} -DFUNCTION=${function}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbeddedFileSource.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/EmbeddedFileSource.cmake
    COMMENT "Building ${name} into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source})
  # A static library's programs take the data with it, though only a weak reference asks for it.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    target_link_options(${target} INTERFACE "LINKER:--undefined=${function}")
  endif()
endfunction()

# The entitlements, signed into the program: the only ones its sandbox obeys
# (Platform/WidgetKit/Sandbox/SignedEntitlements.h).
function(sign_entitlements target entitlements)
  embed_bundle_file(${target} widgetkit_signed_entitlements ${entitlements})
endfunction()

# The bundle's information property list (its URL schemes: Platform/WidgetKit/BundleInfo.h); in a
# static library, for every program that links it.
function(embed_bundle_info target info)
  embed_bundle_file(${target} widgetkit_bundle_info ${info})
endfunction()
