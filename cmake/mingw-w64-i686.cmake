# Cross build for 32-bit Windows with MinGW-w64; programs run under Wine where wine32 is installed
# (the kernel runs 32-bit programs), and are compiled and inspected only elsewhere.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VELMORA_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
