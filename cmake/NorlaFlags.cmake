# One interface target carries the compiler flags for every target of the project.
add_library(norla_flags INTERFACE)
target_compile_features(norla_flags INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(norla_flags INTERFACE -Wall -Wextra -Werror)
target_compile_definitions(norla_flags INTERFACE
    QT_NO_FOREACH
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_DISABLE_DEPRECATED_UP_TO=0x060000)
if(NORLA_SANITIZE)
    target_compile_options(norla_flags INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(norla_flags INTERFACE -fsanitize=address,undefined)
    # GCC 12 reports false maybe-uninitialized warnings in library headers under ASan.
    target_compile_options(norla_flags INTERFACE -Wno-maybe-uninitialized)
endif()
if(NORLA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "NORLA_FUZZ needs clang (libFuzzer): configure with CMAKE_CXX_COMPILER=clang++-14")
    endif()
    # Every library is instrumented for coverage; only the fuzz programs link libFuzzer's main.
    target_compile_options(norla_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined
        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(norla_flags INTERFACE -fsanitize=address,undefined)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Qt targets build with QT_NO_CAST_FROM_ASCII: a GBK `const char*` turned into a QString
# implicitly would garble the text without a word. Every Qt string is made explicitly.
function(norla_strict_qt_strings)
    foreach(target IN LISTS ARGN)
        target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII)
    endforeach()
endfunction()

# Adds a static library made of every source in the calling folder.
function(norla_folder_library name)
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC norla_flags)
endfunction()
