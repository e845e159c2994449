# Warnings and sanitizers are attached to our own targets only.
option(ZERANT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# Off by default, so that building from source never fails on a new compiler's
# warning; scripts/test.sh and CI turn it on. `cmake --compile-no-warning-as-error`
# overrides it for one configuration.
option(ZERANT_WERROR "Treat compiler warnings in our targets as errors" OFF)

function(zerant_target target)
    target_compile_features(${target} PUBLIC cxx_std_20)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
    set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR ${ZERANT_WERROR})
    if(ZERANT_SANITIZE)
        target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer
                                                -fno-sanitize-recover=undefined)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
endfunction()
