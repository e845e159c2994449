# Cross-builds the Windows program for i686 with Debian's mingw-w64.
set(ZERANT_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
