# Cross-compiling the game for 64-bit ARM Linux (Debian's arm64) with Debian's
# g++-aarch64-linux-gnu and the arm64 libraries installed through multiarch
# (dpkg --add-architecture arm64; tools/install-deps.sh --arm64):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# The asset generator is built for arm64 too and runs under qemu-user, so the
# cross build draws its own Data/ tree; cpack makes tarvel_VERSION-1_arm64.deb.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

find_program(CMAKE_C_COMPILER NAMES aarch64-linux-gnu-gcc-12 aarch64-linux-gnu-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES aarch64-linux-gnu-g++-12 aarch64-linux-gnu-g++ REQUIRED)
# Runs every arm64 program the build runs (the asset generator) and the tests.
find_program(CMAKE_CROSSCOMPILING_EMULATOR NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)

# Multiarch: arm64 libraries in /usr/lib/aarch64-linux-gnu, headers in
# /usr/include (and /usr/include/aarch64-linux-gnu); programs are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
