# Debian's hardening build flags (dpkg-buildflags with hardening=+all on
# bookworm) for the optimised build, the one that is installed and packaged:
# stack protector, fortified C library calls, format checks, a position-
# independent executable, and read-only relocations bound at start-up.
# Left out of the sanitizer and fuzz builds (_FORTIFY_SOURCE gets in the way
# of their interceptors) and of static builds (no PIE loader there).
option(PKTGAZE_HARDENING "Build the Release configuration with Debian's hardening flags" ON)
set(pktgaze_hardened OFF)
if(PKTGAZE_HARDENING AND NOT PKTGAZE_STATIC AND NOT PKTGAZE_SANITIZE AND NOT PKTGAZE_FUZZ)
  set(pktgaze_hardened ON)
  set(pktgaze_release $<CONFIG:Release>)
  add_compile_options(
    "$<${pktgaze_release}:-fstack-protector-strong;-Wformat;-Werror=format-security>"
    # undefined first: a toolchain that sets its own level would clash
    "$<${pktgaze_release}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
    # PIE is the compilers' default on Debian, but not clang 14's
    "$<${pktgaze_release}:-fPIE>")
  add_link_options("$<${pktgaze_release}:-pie;LINKER:-z,relro;LINKER:-z,now>")
endif()
