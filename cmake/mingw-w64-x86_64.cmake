# Cross-builds Typorin for 64-bit Windows with Debian's MinGW-w64 compilers. The posix-threads
# variant is the one whose libstdc++ has std::thread.
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DTYPORIN_WINDOWS_DEPS=<prefix printed by scripts/windows-deps>
#
# scripts/build-windows does all of this.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TYPORIN_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TYPORIN_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TYPORIN_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${TYPORIN_MINGW_HOST}-windres)

# libgcc, libstdc++ and winpthread are linked in, so the program needs no DLL but the system's.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The Windows libraries (FreeType, libpng, zlib, Brotli, libdeflate, GoogleTest) live in one
# prefix; the same find_package and pkg_check_modules calls as on Linux find them there and
# nothing from the host.
if(NOT TYPORIN_WINDOWS_DEPS AND DEFINED ENV{TYPORIN_WINDOWS_DEPS})
    set(TYPORIN_WINDOWS_DEPS "$ENV{TYPORIN_WINDOWS_DEPS}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TYPORIN_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH ${TYPORIN_WINDOWS_DEPS} /usr/${TYPORIN_MINGW_HOST})
set(CMAKE_PREFIX_PATH ${TYPORIN_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(TYPORIN_WINDOWS_DEPS)
    set(ENV{PKG_CONFIG_LIBDIR} "${TYPORIN_WINDOWS_DEPS}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()

# Test programs (and gtest_discover_tests at build time) run under Wine, in a Wine prefix of the
# build folder's own.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run;${CMAKE_BINARY_DIR}/wine-prefix")
