# The distribution's hardening flags, as its packages are built with them: dpkg-buildflags with every
# hardening feature (stack protector, _FORTIFY_SOURCE, read-only relocations, immediate binding),
# without its optimisation and debug flags (the build type chooses those) and without its file-path
# rewriting (tests find their fixtures through the paths the compiler records).
# VEXLA_DISTRIBUTION_FLAGS=OFF, or a sanitizer or fuzzing build, goes without.
option(VEXLA_DISTRIBUTION_FLAGS "Build with the distribution's hardening flags (dpkg-buildflags)" ON)
if(NOT VEXLA_DISTRIBUTION_FLAGS OR VEXLA_SANITIZE OR VEXLA_TSAN OR VEXLA_FUZZ)
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: building without the distribution's hardening flags")
  return()
endif()

function(vexla_distribution_flags variable result)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
            "DEB_CFLAGS_MAINT_STRIP=-O2 -g" "DEB_CXXFLAGS_MAINT_STRIP=-O2 -g" ${DPKG_BUILDFLAGS} --get ${variable}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${result} ${flags} PARENT_SCOPE)
endfunction()
vexla_distribution_flags(CPPFLAGS cpp_flags)
vexla_distribution_flags(CFLAGS c_flags)
vexla_distribution_flags(CXXFLAGS cxx_flags)
vexla_distribution_flags(LDFLAGS ld_flags)

# _FORTIFY_SOURCE works only in optimised code: glibc warns about it anywhere else.
foreach(flag IN LISTS cpp_flags)
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
  else()
    add_compile_options(${flag})
  endif()
endforeach()
foreach(flag IN LISTS c_flags)
  add_compile_options($<$<COMPILE_LANGUAGE:C>:${flag}>)
endforeach()
foreach(flag IN LISTS cxx_flags)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${flag}>)
endforeach()
add_link_options(${ld_flags})
message(STATUS "Distribution flags: ${cpp_flags} ${cxx_flags} ${ld_flags}")
