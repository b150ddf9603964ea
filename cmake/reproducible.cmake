# The same source gives the same binary, whenever and wherever it is built. Qt's resource
# compiler writes each file's modification time into the binary, and the pictures are rendered
# at build time; rcc takes SOURCE_DATE_EPOCH from the environment instead, as dpkg-buildpackage
# and other package builders set it, and otherwise QT_RCC_SOURCE_DATE_OVERRIDE (Qt 6.4 and 6.8
# alike). Every custom command gets the latter, set to the time of this release: that of its
# debian/changelog entry, from which dpkg-buildpackage derives SOURCE_DATE_EPOCH, so a plain
# CMake build and the package agree. It is written here rather than read from debian/, which a
# source tarball need not have; packaging.plain_build_resources checks the two are the same, so a
# release sets both.
set(TAMRIX_RELEASE_TIME 1797940800) # Tue, 22 Dec 2026 12:00:00 +0000
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM
             "${CMAKE_COMMAND} -E env QT_RCC_SOURCE_DATE_OVERRIDE=${TAMRIX_RELEASE_TIME}")

# Directories an install makes get the usual modes whatever the builder's umask. CMake makes them
# with mkdir, which takes the umask off CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS (0700 under
# umask 077), so once every file is in, each folder from the install's root to an installed file
# is given read and search for all; what more a folder there already had (the setgid and group
# write of Debian's /usr/local) stays. Deferred to the end of this folder, after the install
# rules of every folder below it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
cmake_language(DEFER CALL install CODE [[
    # The folders below the install's root are the install's: below DESTDIR, or from the prefix
    # down.
    set(root "$ENV{DESTDIR}")
    if(root STREQUAL "")
        cmake_path(GET CMAKE_INSTALL_PREFIX PARENT_PATH root)
    endif()
    set(folders)
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        cmake_path(GET file PARENT_PATH folder)
        set(folder "$ENV{DESTDIR}${folder}")
        cmake_path(IS_PREFIX root "${folder}" NORMALIZE inside)
        while(inside AND NOT folder STREQUAL root)
            list(APPEND folders "${folder}")
            cmake_path(GET folder PARENT_PATH folder)
            cmake_path(IS_PREFIX root "${folder}" NORMALIZE inside)
        endwhile()
    endforeach()
    list(REMOVE_DUPLICATES folders)
    if(folders)
        execute_process(COMMAND chmod u+rwx,go+rx ${folders} COMMAND_ERROR_IS_FATAL ANY)
    endif()
]])
