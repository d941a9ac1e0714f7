# Cross-compiles for 64-bit Windows with Debian's mingw-w64. The -posix compilers are the ones
# with std::thread and std::mutex, which Qt needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MARO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MARO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MARO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MARO_MINGW_TRIPLET}-windres)

# Look for libraries and headers in the cross prefixes only: mingw's own and the one
# scripts/windows-toolchain fills with Qt and GoogleTest for Windows. Programs come from the
# build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MARO_MINGW_TRIPLET} $ENV{MARO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
