# Debian's build flags with every hardening feature on (dpkg-buildflags with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all): the stack protector, _FORTIFY_SOURCE, format strings
# checked (-Wformat -Werror=format-security), full RELRO with BIND_NOW, and PIE where the compiler
# does not build it already. They are asked for at configure time and apply to every target, so a
# plain `cmake` build on Debian is hardened as a Debian package build would be. The build type
# keeps choosing optimisation and debug info: dpkg's -O2 and -g are left out.
#
# Instrumented builds (ASan/UBSan, libFuzzer, a -fsanitize= in CMAKE_CXX_FLAGS) go without: the
# sanitizers intercept the very calls that _FORTIFY_SOURCE replaces by its checked ones.
option(BT2MAGNET_HARDENING "Build with Debian's hardening flags (dpkg-buildflags, hardening=+all)" ON)

get_directory_property(bt2magnet_directory_options COMPILE_OPTIONS)
if(NOT BT2MAGNET_HARDENING)
  message(STATUS "Hardening flags: off (BT2MAGNET_HARDENING)")
  return()
elseif("${bt2magnet_directory_options};${CMAKE_CXX_FLAGS}" MATCHES "-fsanitize=")
  message(STATUS "Hardening flags: off in an instrumented build")
  return()
endif()

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags not found (dpkg-dev; scripts/install-deps installs it): no hardening flags")
  return()
endif()

# dpkg-buildflags FLAGS, as a list. Run in the source folder, which its path mapping takes as the
# package's root.
function(bt2magnet_dpkg_buildflags name out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

bt2magnet_dpkg_buildflags(CPPFLAGS hardening_cppflags)
bt2magnet_dpkg_buildflags(CXXFLAGS hardening_cxxflags)
bt2magnet_dpkg_buildflags(LDFLAGS hardening_ldflags)
# Optimisation and debug info are the build type's; the paths are mapped by reproducible.cmake,
# for the build folder too.
list(FILTER hardening_cxxflags EXCLUDE REGEX "^-(O.*|g.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
# glibc refuses _FORTIFY_SOURCE without optimisation (a #warning, an error under -Werror), so an
# unoptimised Debug build keeps the other flags only.
set(hardening_fortify ${hardening_cppflags})
list(FILTER hardening_fortify INCLUDE REGEX "^-D_FORTIFY_SOURCE")
list(FILTER hardening_cppflags EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
foreach(flag IN LISTS hardening_fortify)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
endforeach()
add_compile_options(${hardening_cppflags} ${hardening_cxxflags})
add_link_options(${hardening_ldflags})
string(JOIN " " hardening_summary ${hardening_cppflags} ${hardening_fortify} ${hardening_cxxflags} ${hardening_ldflags})
message(STATUS "Hardening flags (dpkg-buildflags): ${hardening_summary}")
