# The Windows build (cross-built with cmake/toolchains/mingw-*.cmake): the
# window host and Zerant.exe, zerant-cli.exe, the tests that run under Wine
# and a ZIP per architecture. Everything lands flat in the ZIP's folder.
set(CMAKE_INSTALL_BINDIR .)
set(CMAKE_INSTALL_MANDIR doc)

add_subdirectory(${PROJECT_SOURCE_DIR}/hosts/win32 ${PROJECT_BINARY_DIR}/hosts/win32)
add_subdirectory(${PROJECT_SOURCE_DIR}/cli ${PROJECT_BINARY_DIR}/cli)
# The baseline of the start-up benchmark (scripts/bench-windows.sh).
add_subdirectory(${PROJECT_SOURCE_DIR}/bench/win32 ${PROJECT_BINARY_DIR}/bench/win32)

if(ZERANT_BUILD_TESTS)
    enable_testing()
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/win32 ${PROJECT_BINARY_DIR}/tests/win32)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Zerant)
set(CPACK_PACKAGE_VENDOR "Velmora Systems Inc.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_SYSTEM_NAME win32)
endif()
set(CPACK_PACKAGE_FILE_NAME Zerant-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)

# The command line ships stripped too.
target_link_options(zerant-cli PRIVATE -s)
