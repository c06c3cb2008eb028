# Cross-compiling for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DQUILLMAR_TESTS=OFF -DQUILLMAR_STAND_IN_SIGNER=ON
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLMAR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLMAR_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${QUILLMAR_MINGW_PREFIX}-g++)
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
