# The part of the mingw-w64 toolchain files that both architectures share;
# each sets ZERANT_MINGW_ARCH first. Debian's -posix compilers have a C++
# library with std::thread and friends. The executables are linked
# statically, so they import only system DLLs. Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ZERANT_MINGW_ARCH})

set(ZERANT_MINGW_PREFIX ${ZERANT_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${ZERANT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZERANT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZERANT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZERANT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
