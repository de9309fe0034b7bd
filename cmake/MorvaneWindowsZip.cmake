# The Windows zip: `cpack -G ZIP` in the windows build makes
# morvane-cli-<version>-windows-x86_64.zip, one folder that holds
# morvane-cli.exe, README.md and LICENSE.txt side by side (the .txt, so
# that Windows opens it), and the sample script that README's first
# example runs on.

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/samples/dialogue.txt DESTINATION samples)

set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME morvane-cli)
set(CPACK_PACKAGE_VENDOR "The Morvane developers")
set(CPACK_PACKAGE_FILE_NAME morvane-cli-${PROJECT_VERSION}-windows-x86_64)
include(CPack)
