# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (POSIX threads, so that
# std::thread and std::mutex come from winpthreads). Used for the static Qt, GoogleTest
# and Tarvelin alike: tools/build-windows passes it to each.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARVELIN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARVELIN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVELIN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVELIN_MINGW_TRIPLET}-windres)

# Headers, libraries and CMake packages come from the mingw sysroot and from the prefixes
# of the cross-built Qt and GoogleTest (TARVELIN_WINDOWS_PREFIXES, also to be given in
# CMAKE_PREFIX_PATH), never from the build machine; programs (moc, uic, rcc, makensis)
# from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TARVELIN_MINGW_TRIPLET} ${TARVELIN_WINDOWS_PREFIXES})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVELIN_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine, so CTest and gtest_discover_tests can start them.
find_program(TARVELIN_WINE wine)
if(TARVELIN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARVELIN_WINE})
endif()
