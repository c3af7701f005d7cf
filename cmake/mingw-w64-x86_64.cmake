# Cross build for Windows x64 with Debian's mingw-w64 (posix threads), Qt for Windows and a static
# libcrypto from ORVEX_WIN_CACHE, tests run through wine.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DORVEX_WIN_CACHE=~/.cache/orvex ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

if(NOT ORVEX_WIN_CACHE)
  if(DEFINED ENV{ORVEX_WIN_CACHE})
    set(ORVEX_WIN_CACHE $ENV{ORVEX_WIN_CACHE})
  else()
    set(ORVEX_WIN_CACHE $ENV{HOME}/.cache/orvex)
  endif()
endif()
set(ORVEX_WIN_CACHE ${ORVEX_WIN_CACHE} CACHE PATH "Folder holding Qt and OpenSSL for Windows")
# try_compile projects get the toolchain file again, without the cache: pass the folder on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVEX_WIN_CACHE)

set(ORVEX_WIN_QT ${ORVEX_WIN_CACHE}/qt-5.15.8-mingw64)
set(ORVEX_WIN_OPENSSL ${ORVEX_WIN_CACHE}/openssl-3.0.22-mingw64)
set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${ORVEX_WIN_QT} ${ORVEX_WIN_OPENSSL})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PREFIX_PATH ${ORVEX_WIN_QT})
set(OPENSSL_ROOT_DIR ${ORVEX_WIN_OPENSSL})
set(OPENSSL_USE_STATIC_LIBS ON)

find_program(ORVEX_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ORVEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVEX_WINE})
endif()

# lrelease is a host program: Qt for Windows brings none, the host's Qt does.
if(NOT Qt5LinguistTools_DIR AND EXISTS /usr/lib/x86_64-linux-gnu/cmake/Qt5LinguistTools)
  set(Qt5LinguistTools_DIR /usr/lib/x86_64-linux-gnu/cmake/Qt5LinguistTools CACHE PATH "")
endif()
