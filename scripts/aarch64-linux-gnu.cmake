# Cross-building for arm64 as Debian does: Debian's cross compiler (g++-aarch64-linux-gnu),
# and the arm64 libraries of the multiarch folders (dpkg --add-architecture arm64; the
# packages libpng-dev:arm64, zlib1g-dev:arm64, libdeflate-dev:arm64, libwebp-dev:arm64).
# scripts/cross-check uses it:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=scripts/aarch64-linux-gnu.cmake -DWORMDANCE_GUI=OFF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The libraries and CMake packages of /usr/lib/aarch64-linux-gnu, not the build machine's.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# pkg-config reads the arm64 libraries' files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# The arm64 programs run under Debian's user-mode emulator, with no binfmt registration, on
# the arm64 runtimes of Debian's multiarch (scripts/cross-check says why not the cross
# compiler's own).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
