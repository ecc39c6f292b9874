# Cross toolchain for the plug-in's real target: 32-bit Windows through MinGW-w64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Cross-built executables (the end-to-end host and the target checks) run under Wine.
find_program(TAXI_WINE_PROGRAM NAMES wine)
if(TAXI_WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAXI_WINE_PROGRAM})
endif()
