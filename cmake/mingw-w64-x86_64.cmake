# Cross-compiling for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DQUILLMAR_TESTS=OFF -DQUILLMAR_STAND_IN_SIGNER=ON
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLMAR_MINGW_PREFIX x86_64-w64-mingw32)
# The thread model of the compilers, "posix" or "win32"; empty: the system's
# default. GoogleTest needs std::mutex, which only the posix model's C++
# library has in GCC 12: the Windows unit tests are built with it.
set(QUILLMAR_MINGW_THREADS "" CACHE STRING "MinGW-w64 thread model (posix, win32, or empty for the default)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLMAR_MINGW_THREADS)
set(QUILLMAR_MINGW_SUFFIX "")
if(QUILLMAR_MINGW_THREADS)
  set(QUILLMAR_MINGW_SUFFIX -${QUILLMAR_MINGW_THREADS})
endif()
set(CMAKE_C_COMPILER ${QUILLMAR_MINGW_PREFIX}-gcc${QUILLMAR_MINGW_SUFFIX})
set(CMAKE_CXX_COMPILER ${QUILLMAR_MINGW_PREFIX}-g++${QUILLMAR_MINGW_SUFFIX})
set(CMAKE_RC_COMPILER ${QUILLMAR_MINGW_PREFIX}-windres)

# Headers and libraries come from the cross environment only; programs such
# as code generators from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUILLMAR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# nlohmann/json (Debian: nlohmann-json3-dev) is headers alone, the same for
# every target, but installed outside the cross environment: its directory
# is named here (see tools/CMakeLists.txt).
set(QUILLMAR_JSON_HEADERS /usr/include/nlohmann)
