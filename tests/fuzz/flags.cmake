# Compiler flags of the fuzz build: every library is instrumented for libFuzzer's coverage and
# checked by AddressSanitizer and UBSan; only the fuzz targets link libFuzzer's main.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TYPORIN_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer -gline-tables-only)
add_link_options(-fsanitize=address,undefined)
# clang 14 cannot compile libstdc++ 12's <expected>; compat/ holds a stand-in (see there).
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
    include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/compat)
endif()
