# Cross build for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads
# flavour: it has std::thread and the C++23 library of GCC 12).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The programs run here under Wine (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NTB_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NTB_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NTB_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NTB_MINGW_PREFIX}-windres)

# Libraries and headers of the target come from the MinGW tree and from the
# build's own prefix (GoogleTest built for Windows); CLI11 and nlohmann-json
# are header-only and shared with the Linux build.
set(CMAKE_FIND_ROOT_PATH /usr/${NTB_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Programs that need no DLLs beside them: libstdc++, libgcc and winpthread
# linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(NTB_WINE NAMES wine wine64)
if(NTB_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NTB_WINE})
endif()
