# libpng from Debian's source package, built into the Windows programs with the MinGW zlib.
# VELMORA_LIBPNG_SOURCE names the unpacked source (scripts/lib/env.sh fetches it outside the tree).
# Gives the target velmora_png, or nothing when the source is not there.
include_guard(GLOBAL)
set(VELMORA_LIBPNG_SOURCE "" CACHE PATH "Unpacked source of libpng1.6")
if(NOT VELMORA_LIBPNG_SOURCE OR NOT EXISTS "${VELMORA_LIBPNG_SOURCE}/CMakeLists.txt")
  message(STATUS "libpng: no source given; the programs that read PNG are not built")
  return()
endif()
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
set(PNG_SHARED OFF CACHE BOOL "" FORCE)
set(PNG_STATIC ON CACHE BOOL "" FORCE)
set(PNG_TESTS OFF CACHE BOOL "" FORCE)
set(PNG_EXECUTABLES OFF CACHE BOOL "" FORCE)
set(PNG_TOOLS OFF CACHE BOOL "" FORCE)
set(SKIP_INSTALL_ALL ON CACHE BOOL "" FORCE)
# Its own warnings are not ours to mend.
add_subdirectory("${VELMORA_LIBPNG_SOURCE}" "${PROJECT_BINARY_DIR}/libpng" EXCLUDE_FROM_ALL SYSTEM)
velmora_quiet_targets(png_static)
add_library(velmora_png INTERFACE)
target_link_libraries(velmora_png INTERFACE png_static ZLIB::ZLIB)
target_include_directories(velmora_png SYSTEM INTERFACE "${VELMORA_LIBPNG_SOURCE}" "${PROJECT_BINARY_DIR}/libpng")
