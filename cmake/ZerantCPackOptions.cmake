# Read by cpack once per generator of the Windows build (see
# cmake/ZerantWindows.cmake): the installer is named ...-setup.exe, so that it
# is not taken for the program, and installs the files without the ZIP's top
# folder.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
