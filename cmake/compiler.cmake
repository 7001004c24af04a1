# Warnings, sanitizers and the compiler cache, shared by every room.
find_program(VELMORA_CCACHE ccache)
if(VELMORA_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VELMORA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VELMORA_CCACHE})
endif()

# A new warning in the project's own code fails the build; libraries built from others' sources
# (GoogleTest, libpng) are compiled with their warnings off (velmora_quiet_targets).
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Werror)

if(VELMORA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Fuzz targets: every library carries the fuzzer's coverage and the address and undefined-behaviour
# checks; only the fuzzers link the fuzzer's own main.
if(VELMORA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # One self-contained module: no MinGW runtime DLLs beside it.
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# velmora_library(NAME SOURCES ... [DEPENDS ...]): one room's library; its headers are included as
# "<room>/<file>.h" from the source root.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  endif()
endfunction()

# velmora_room_sources(VAR): every source of the calling room; files under a win32/ folder only in
# the Windows builds, files under a posix/ folder only in the others.
function(velmora_room_sources var)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "/posix/")
  else()
    list(FILTER sources EXCLUDE REGEX "/win32/")
  endif()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# velmora_quiet_targets(TARGET ...): targets built from others' sources; their warnings are not ours.
function(velmora_quiet_targets)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      target_compile_options(${target} PRIVATE -w)
    endif()
  endforeach()
endfunction()
