# Cross-building the programs for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix, the
# variant with POSIX threads that std::thread and std::mutex need). Programs link libgcc, libstdc++ and
# winpthread statically, so the .exe files run without any runtime DLL beside them. Test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(JF_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${JF_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${JF_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${JF_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${JF_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
find_program(JF_WINE NAMES wine wine64)
if(JF_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${JF_WINE})
endif()
