# The same source gives the same binary, whenever and wherever it is built. Qt's resource
# compiler writes each file's modification time into the binary, and the pictures are rendered
# at build time; rcc takes SOURCE_DATE_EPOCH from the environment instead, as dpkg-buildpackage
# sets it, and otherwise QT_RCC_SOURCE_DATE_OVERRIDE (Qt 6.4 and 6.8 alike). Every custom
# command gets the latter, set to the time of the newest debian/changelog entry: the
# SOURCE_DATE_EPOCH dpkg-buildpackage derives, so a plain CMake build and the package agree.
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog REQUIRED)
execute_process(
    COMMAND ${DPKG_PARSECHANGELOG} -l ${PROJECT_SOURCE_DIR}/debian/changelog -S Timestamp
    OUTPUT_VARIABLE TAMRIX_SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM
             "${CMAKE_COMMAND} -E env QT_RCC_SOURCE_DATE_OVERRIDE=${TAMRIX_SOURCE_DATE}")

# Directories an install makes get the usual modes whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
