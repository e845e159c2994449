# One static library per layer of the program. A layer names the layers it
# may use (USES); they are its only links. Each layer also gets a link check,
# <name>_links: a program that takes every object of the layer and nothing
# but the layers it uses, so that a call into a layer it may not use leaves
# an undefined symbol and fails the build. (An inline function of a header
# is not a call; the check sees only what reaches the linker.)
#
# zerant_layer(name [START_UP] SOURCES file... [START_UP_SOURCES file...]
#              [USES target...] [SYSTEM_LIBS lib...])
# SYSTEM_LIBS: the system's own libraries the layer calls (Windows Sockets,
# the registry, ...).
# START_UP: most of the layer's code runs once per start of a program (the
# command line, the application and its windows, the dialog framework) and
# none of it in the loop that takes replies. An optimised build compiles it
# for size: each page of code a start reaches costs it a page fault, and the
# loop's layers keep the build's own optimisation. START_UP_SOURCES are the
# files of such code in a layer of the loop (the settings readings), also
# compiled for size.
function(zerant_layer name)
    cmake_parse_arguments(ARG "START_UP" "" "SOURCES;START_UP_SOURCES;USES;SYSTEM_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES} ${ARG_START_UP_SOURCES})
    set(for_size $<$<CONFIG:Release,RelWithDebInfo>:-Os>)
    if(ARG_START_UP)
        target_compile_options(${name} PRIVATE ${for_size})
    endif()
    if(ARG_START_UP_SOURCES)
        set_source_files_properties(${ARG_START_UP_SOURCES} TARGET_DIRECTORY ${name}
                                    PROPERTIES COMPILE_OPTIONS "${for_size}")
    endif()
    if(NOT WIN32)
        # One section per function, so that a program's linker can drop the
        # functions it does not call and order those it does.
        target_compile_options(${name} PRIVATE -ffunction-sections)
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_USES} ${ARG_SYSTEM_LIBS})
    zerant_target(${name})

    add_executable(${name}_links ${PROJECT_SOURCE_DIR}/cmake/LayerLinkCheck.cpp)
    target_link_libraries(${name}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
    zerant_target(${name}_links)
endfunction()
