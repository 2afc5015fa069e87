# A module the program loads on demand (Foundation's LoadableModule.h): the static library `library`
# in a shared object of its own, whose one export is `entry` (defined in `entry_source`, also a
# source of the library). Everything else in it stays private, so that its copies of the program's
# own code never stand in for the program's.
# A program that links `library` itself (a test) gets the entry with it, and loads no module.
function(add_on_demand_module name output entry library entry_source)
  target_link_options(${library} INTERFACE "LINKER:--undefined=${entry}")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  file(CONFIGURE OUTPUT ${script} CONTENT "{ global: ${entry}; local: *; };\n")
  add_library(${name} MODULE ${entry_source})
  target_link_libraries(${name} PRIVATE ${library})
  set_target_properties(${name} PROPERTIES PREFIX "lib" OUTPUT_NAME ${output} LINK_DEPENDS ${script})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${script}" "LINKER:--exclude-libs,ALL")
  # A symbol missing from the module fails its build, not the command that loads it. (A sanitizer's
  # runtime is the program's, so an instrumented module leaves its symbols open.)
  if(NOT VEXLA_SANITIZE AND NOT VEXLA_TSAN)
    target_link_options(${name} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()
