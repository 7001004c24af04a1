# libpng from Debian's source package, built into the Windows programs with the MinGW zlib.
# VELMORA_LIBPNG_SOURCE names the unpacked source (scripts/lib/env.sh fetches it outside the tree).
# Gives the target velmora_png. The Windows build needs it (the controls' image buttons draw PNG
# art), so a Windows build without the source stops here, at configure time, rather than at link
# time. The native builds do not include this file: there libpng stays optional.
include_guard(GLOBAL)
set(VELMORA_LIBPNG_SOURCE "" CACHE PATH "Unpacked source of libpng1.6")
if(NOT VELMORA_LIBPNG_SOURCE)
  message(FATAL_ERROR "libpng: the Windows build needs libpng's source (the controls read their PNG art "
                      "with it). Give the unpacked source of Debian's libpng1.6 with "
                      "-DVELMORA_LIBPNG_SOURCE=DIR; velmora_build_preset (scripts/lib/env.sh) fetches it.")
endif()
if(NOT EXISTS "${VELMORA_LIBPNG_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "libpng: VELMORA_LIBPNG_SOURCE is '${VELMORA_LIBPNG_SOURCE}', which holds no "
                      "CMakeLists.txt; name the unpacked source of Debian's libpng1.6.")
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
