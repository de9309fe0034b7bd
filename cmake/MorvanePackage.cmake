# The Debian package: `cpack -G DEB` in a build tree makes
# morvane_<version>-<revision>_<arch>.deb from the install rules, with the
# copyright file and the changelog that Debian asks for.

include(GNUInstallDirs)
find_program(GZIP gzip REQUIRED)

# The copyright file in Debian's machine-readable format, its licence text
# taken from LICENSE: every line indented by one blank, a blank line as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "Permission is hereby granted" permission_start)
string(SUBSTRING "${license}" ${permission_start} -1 license)
string(STRIP "${license}" license)
string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
set(MORVANE_LICENSE_PARAGRAPHS " ${license}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in copyright @ONLY)

# The changelog names the package's version; the project's version must be
# its upstream part, and the rest is the Debian revision.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^morvane \\(([^)-]+)-([^)]+)\\)")
  message(FATAL_ERROR "packaging/changelog: the first line names no version: ${changelog_head}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog is at ${CMAKE_MATCH_1}, the project at "
                      "${PROJECT_VERSION}: add an entry for the new version")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog changelog.Debian COPYONLY)
add_custom_command(
  OUTPUT changelog.Debian.gz
  COMMAND ${GZIP} -9nkf changelog.Debian
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian
  COMMENT "Compressing the Debian changelog")
add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Morvane is packaged outside Debian, so its first upload closes no
# request for packaging.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME morvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VENDOR "The Morvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compress and expand game dialogue with a phrase dictionary")
# Debian shows the description as written: lines under 80 columns, an empty
# line between paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Morvane shrinks the dialogue of game scripts written in a bracketed byte"
  "notation by replacing each of 764 built-in phrases with its two-byte code,"
  "and expands the codes again. A lossless mode keeps the text exactly as"
  "written."
  ""
  "This package holds the window morvane (Qt 6) and the command-line tool"
  "morvane-cli, with their manual pages and a bash completion.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Morvane developers <developers@morvane.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's buttons ask for Comic Sans MS; Comic Neue stands in.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-comic-neue)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
