# The browser build's toolchain: Debian's emscripten, finding the libraries scripts/build-web-deps
# built (SKY_WEB_DEPS, build/web-deps by default) and none of the system's.
#
#     cmake -S DIR -B build/web -DCMAKE_TOOLCHAIN_FILE=cmake/web/toolchain.cmake
set(SKY_WEB_DEPS "${CMAKE_CURRENT_LIST_DIR}/../../build/web-deps" CACHE PATH
    "the libraries built for the web by scripts/build-web-deps")
get_filename_component(SKY_WEB_DEPS "${SKY_WEB_DEPS}" ABSOLUTE)

# Debian's emscripten runs its JavaScript tools with node and finds their modules here: at
# configure time through this environment, when building through the launchers.
set(SKY_NODE_PATH /usr/share/nodejs)
set(ENV{NODE_PATH} "${SKY_NODE_PATH}")
foreach(lang C CXX)
  set(CMAKE_${lang}_COMPILER_LAUNCHER env NODE_PATH=${SKY_NODE_PATH})
  set(CMAKE_${lang}_LINKER_LAUNCHER env NODE_PATH=${SKY_NODE_PATH})
endforeach()
# A program is run with node; this emscripten's loader mistakes node's fetch for a browser's.
find_program(SKY_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${SKY_NODE};--no-experimental-fetch")

if(NOT EMSCRIPTEN_ROOT_PATH)
  set(EMSCRIPTEN_ROOT_PATH /usr/share/emscripten)
endif()
include("${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake")
# Ahead of the sysroot, which holds the CMake files of emscripten's own SDL2 port (not shipped here).
list(PREPEND CMAKE_FIND_ROOT_PATH "${SKY_WEB_DEPS}")

# The C++20 library parts this toolchain's libc++ lacks (cmake/web/compat/).
set(SKY_WEB_COMPAT_DIR "${CMAKE_CURRENT_LIST_DIR}")
