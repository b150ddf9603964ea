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

# Directories an install makes get the usual modes whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
