# Cross-builds the Windows program for x86_64 with Debian's mingw-w64.
set(ZERANT_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
