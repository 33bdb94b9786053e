# Cross build for Windows x86-64 with Debian's mingw-w64, posix thread
# flavour (the win32 flavour has no std::thread or std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DORVEK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DORVEK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DORVEK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${DORVEK_MINGW}-windres)

# Libraries, headers and packages only from the mingw root (and what the
# build script adds to it); programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${DORVEK_MINGW} ${DORVEK_EK_KOKLER})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config would otherwise hand the cross build the host's libraries.
set(ENV{PKG_CONFIG_LIBDIR} "")
set(ENV{PKG_CONFIG_PATH} "")
