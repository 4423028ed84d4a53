# The libraries of the browser build under the names the desktop build links them by, found in
# what scripts/build-web-deps built (SKY_WEB_DEPS): SDL2::SDL2, box2d::box2d and SQLite::SQLite3
# through their own CMake files, and the header-only ones as targets of their own here, since their
# Debian CMake files point into /usr/include, which a web build must never see whole.
#
#     include(cmake/web/libraries.cmake)        (after project(), with cmake/web/toolchain.cmake)
find_package(SDL2 CONFIG REQUIRED)
find_package(box2d CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)

set(SKY_WEB_INCLUDE "${SKY_WEB_DEPS}/include")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${SKY_WEB_INCLUDE}")
# Debian's spdlog is a compiled library on an external fmt: here both are taken header-only.
add_library(spdlog::spdlog INTERFACE IMPORTED)
target_include_directories(spdlog::spdlog SYSTEM INTERFACE "${SKY_WEB_INCLUDE}")
target_compile_definitions(spdlog::spdlog INTERFACE FMT_HEADER_ONLY)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE "${SKY_WEB_INCLUDE}")
# stb's implementations, compiled by scripts/build-web-deps (libstb.a).
add_library(PkgConfig::STB STATIC IMPORTED)
set_target_properties(PkgConfig::STB PROPERTIES IMPORTED_LOCATION "${SKY_WEB_DEPS}/lib/libstb.a")
target_include_directories(PkgConfig::STB SYSTEM INTERFACE "${SKY_WEB_INCLUDE}")
set(TWEENY_INCLUDE_DIR "${SKY_WEB_INCLUDE}/tweeny")
