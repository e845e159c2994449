# The Windows build (cross-built with cmake/toolchains/mingw-*.cmake): the
# window host and Zerant.exe, zerant-cli.exe, the tests that run under Wine,
# and a ZIP and an installer per architecture. Everything lands flat in the
# ZIP's folder and in the installation folder.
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

# `cpack` makes both the ZIP and the installer (NSIS, Debian's nsis package).
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME Zerant)
set(CPACK_PACKAGE_VENDOR "${ZERANT_PUBLISHER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
    set(bits 64)
    set(CPACK_ZERANT_NSIS_TARGET amd64-unicode)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_ZERANT_NSIS_PROGRAMFILES64 "!define MULTIUSER_USE_PROGRAMFILES64")
else()
    set(CPACK_SYSTEM_NAME win32)
    set(bits 32)
    set(CPACK_ZERANT_NSIS_TARGET x86-unicode)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
    set(CPACK_ZERANT_NSIS_PROGRAMFILES64 "")
endif()
set(CPACK_PACKAGE_FILE_NAME Zerant-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# What differs between the ZIP and the installer (its file name, no top folder).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/ZerantCPackOptions.cmake)

# The installer: cmake/NSIS.template.in. One Zerant per machine, in
# "Program Files\Zerant", its Start-menu shortcut "Zerant", its entry in
# Add/Remove Programs under the key "Zerant".
set(CPACK_NSIS_PACKAGE_NAME "Zerant ${PROJECT_VERSION} (${bits}-bit)")
set(CPACK_NSIS_DISPLAY_NAME Zerant)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Zerant)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Zerant)
set(CPACK_ZERANT_SHORTCUT_NAME Zerant)
set(CPACK_ZERANT_SHORTCUT_COMMENT
    "Find and set a network device's IP address and SSID from its MAC address")
set(CPACK_NSIS_MUI_ICON ${ZERANT_ICON_FILE})
set(CPACK_NSIS_MUI_UNIICON ${ZERANT_ICON_FILE})
set(CPACK_NSIS_URL_INFO_ABOUT "${PROJECT_HOMEPAGE_URL}")
# The installer's version resource wants four numbers: 1.01.013 is 1.1.13.0.
math(EXPR major "${PROJECT_VERSION_MAJOR}")
math(EXPR minor "${PROJECT_VERSION_MINOR}")
math(EXPR patch "${PROJECT_VERSION_PATCH}")
set(CPACK_ZERANT_VERSION_QUAD ${major}.${minor}.${patch}.0)
# The copyright line as the licence gives it.
set(CPACK_ZERANT_COPYRIGHT "${ZERANT_PUBLISHER}")
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
    string(REGEX REPLACE "^Copyright \\(c\\) " "" copyright "${copyright}")
    if(copyright)
        set(CPACK_ZERANT_COPYRIGHT "${copyright}")
    endif()
endif()
include(CPack)

# The command line ships stripped too.
target_link_options(zerant-cli PRIVATE -s)
