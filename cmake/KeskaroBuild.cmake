# What every target of the tree shares: the warnings, the sanitizers of a checking build
# and the version header.

# The warnings every target is built with, programs, tests and benchmark alike.
# KESKARO_WERROR (on in CI) makes them errors. Qt's and SQLiteCpp's headers come from
# imported targets, hence system headers, and stay quiet.
add_library(keskaro_warnings INTERFACE)
target_compile_options(keskaro_warnings INTERFACE
    -Wall -Wextra -Wpedantic
    -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual -Wformat=2 -Wmissing-declarations
    $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond -Wlogical-op>
    $<$<BOOL:${KESKARO_WERROR}>:-Werror>)

# Links the warnings into every target built from a source folder and those below it, so
# that no target of the tree, however declared, is built without them.
function(keskaro_apply_warnings directory)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            target_link_libraries(${target} PRIVATE keskaro_warnings)
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        keskaro_apply_warnings("${subdirectory}")
    endforeach()
endfunction()

# A checking build: every object and program of the tree under AddressSanitizer and
# UndefinedBehaviorSanitizer, stopping at the first fault.
if(KESKARO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# A fuzzing build (tests/fuzz/): clang's libFuzzer with the same sanitizers, every object
# of the engine instrumented for coverage; only the fuzz targets are meant to be built.
if(KESKARO_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "KESKARO_FUZZ demande clang : CXX=clang++ cmake ...")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# The version of project() for the code (KeskaroVersion.h) and the installed files.
configure_file(${CMAKE_CURRENT_LIST_DIR}/KeskaroVersion.h.in
               ${CMAKE_BINARY_DIR}/generated/KeskaroVersion.h @ONLY)
add_library(keskaro_version INTERFACE)
target_include_directories(keskaro_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
