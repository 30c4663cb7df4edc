# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX threads), the
# dependencies from scripts/setup-windows, and Wine to run what is built.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT QLN_WINDOWS_PREFIX)
  if(DEFINED ENV{QLN_WINDOWS_PREFIX})
    set(QLN_WINDOWS_PREFIX "$ENV{QLN_WINDOWS_PREFIX}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(QLN_WINDOWS_PREFIX "$ENV{XDG_CACHE_HOME}/quillon/windows-x86_64")
  else()
    set(QLN_WINDOWS_PREFIX "$ENV{HOME}/.cache/quillon/windows-x86_64")
  endif()
endif()
set(QLN_WINDOWS_PREFIX "${QLN_WINDOWS_PREFIX}" CACHE PATH "Windows dependencies")
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QLN_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${QLN_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Only the prefix's .pc files, with what static linking needs.
set(ENV{PKG_CONFIG_LIBDIR} "${QLN_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# One self-contained .exe: the C and C++ runtimes and winpthreads linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")


# Built programs (tests, the build-time asset tool) run under Wine, in a Wine
# prefix of the build's own, with no display and no installer prompts.
find_program(QLN_WINE wine)
if(QLN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /usr/bin/env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine" WINEDEBUG=-all
      "WINEDLLOVERRIDES=mscoree,mshtml=" ${QLN_WINE})
endif()
