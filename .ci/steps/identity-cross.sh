# The 32-bit and the big-endian builds also build and run the test suite,
# under qemu through CMake's emulator, as a user of such a machine would.
need_native
local target triplet
for target in aarch64:aarch64 s390x:s390x i686:i386; do
    triplet=${target%%:*}-linux-gnu
    echo "-- $triplet under qemu-${target#*:}"
    if [ "$triplet" = aarch64-linux-gnu ]; then
        build_tool "$triplet" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$triplet.cmake"
    else
        test_suite "$triplet" "" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$triplet.cmake" -DDALK_TESTS=ON
    fi
    tests/identity.sh --runner "qemu-${target#*:} -L /usr/$triplet" "$native" "build-$triplet/dalk" \
        "$native_axis" "build-$triplet/dalk-axis"
done
