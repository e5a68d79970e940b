need_native
CXX=clang++ CXXFLAGS=-stdlib=libc++ LDFLAGS=-stdlib=libc++ build_tool libcxx
tests/identity.sh "$native" build-libcxx/dalk "$native_axis" build-libcxx/dalk-axis
