# Cross-compiling for 32-bit little-endian MIPS Linux with Debian's
# g++-mipsel-linux-gnu; programs built for the target run under
# qemu-mipsel-static (package qemu-user-static).
# Libraries for the target (libpcap, GoogleTest) are looked up in the
# prefix given by PKTGAZE_TARGET_PREFIX besides the compiler's own sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)

set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)

# try_compile projects read this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PKTGAZE_TARGET_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/mipsel-linux-gnu ${PKTGAZE_TARGET_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L lets dynamically linked target programs find their loader and libraries.
find_program(PKTGAZE_QEMU_MIPSEL qemu-mipsel-static)
if(PKTGAZE_QEMU_MIPSEL)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PKTGAZE_QEMU_MIPSEL} -L /usr/mipsel-linux-gnu)
endif()

# 64-bit time_t and file offsets as on the build host: time stamps past 2038,
# capture files beyond 2 GB. struct timeval is part of libpcap's interface, so
# libpcap for the target is built with the same flags (scripts/build-mipsel).
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
