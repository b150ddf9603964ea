# The release build gets the compiler and linker flags a Debian package build gets from
# dpkg-buildflags, with every hardening feature on: fortified functions, the strong stack
# protector, and relocations made read-only and bound at start-up. The development presets keep
# their own flags, since _FORTIFY_SOURCE needs an optimising build.
option(TAMRIX_DPKG_BUILDFLAGS
       "Release build: compile and link with the flags of dpkg-buildflags, all hardening on" ON)
if(TAMRIX_DPKG_BUILDFLAGS AND CMAKE_BUILD_TYPE STREQUAL "Release")
    find_program(DPKG_BUILDFLAGS dpkg-buildflags)
    if(NOT DPKG_BUILDFLAGS)
        message(FATAL_ERROR "The release build takes its compiler and linker flags from "
                            "dpkg-buildflags, which is not installed (it is in dpkg-dev). Install "
                            "it, or configure with -DTAMRIX_DPKG_BUILDFLAGS=OFF for CMake's own "
                            "release flags, without the hardening.")
    endif()
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        # Run from the source tree: its path is what -ffile-prefix-map takes out of the binary.
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    ${DPKG_BUILDFLAGS} --get ${kind}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(dpkg_${kind} UNIX_COMMAND "${flags}")
    endforeach()
    # These come after CMAKE_CXX_FLAGS_RELEASE on the command line, so Debian's -O2 wins over
    # CMake's -O3, as in a package built by the distribution.
    add_compile_options(${dpkg_CPPFLAGS} ${dpkg_CXXFLAGS})
    add_link_options(${dpkg_LDFLAGS})
    message(STATUS "dpkg-buildflags: ${dpkg_CPPFLAGS} ${dpkg_CXXFLAGS} | ${dpkg_LDFLAGS}")
endif()
