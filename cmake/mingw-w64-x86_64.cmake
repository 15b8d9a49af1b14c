# Cross-building the Windows x64 deliverable with Debian's mingw-w64. The posix-thread variants of
# the compilers give std::thread and std::mutex; the runtime is linked statically (see
# cmake/windows.cmake), so the module needs nothing beyond the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VARDEL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARDEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARDEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VARDEL_MINGW_PREFIX}-windres)
set(CMAKE_AR ${VARDEL_MINGW_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VARDEL_MINGW_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${VARDEL_MINGW_PREFIX}-objcopy CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${VARDEL_MINGW_PREFIX}-objdump CACHE FILEPATH "")
set(CMAKE_STRIP ${VARDEL_MINGW_PREFIX}-strip CACHE FILEPATH "")

# Libraries and headers come from the mingw sysroot only, never from the build machine's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${VARDEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine (scripts/wine-run picks the prefix).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
