# Cross-compiles the Windows build with Debian's mingw-w64 (x86_64) on Linux. The compilers of
# the POSIX thread model: GoogleTest needs std::mutex, which GCC 12's Win32 model lacks; the
# thread library is linked in statically like everything else.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test executables run through Wine; every executable is linked statically, so Wine needs no
# MinGW runtime DLLs beside them.
find_program(WISPLET_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine)
if(WISPLET_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WISPLET_WINE})
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
