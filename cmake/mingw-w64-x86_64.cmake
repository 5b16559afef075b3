# Cross-building the desktop toy for 64-bit Windows with Debian's mingw-w64
# compilers (the -posix ones: std::thread and std::mutex need their POSIX
# thread model). scripts/windows.sh uses it:
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DPOBO_SDL2_PREFIX=<SDL2 built by scripts/build-sdl2-windows.sh>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The SDL2 prefix is passed on to CMake's own test builds too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES POBO_SDL2_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${POBO_SDL2_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
