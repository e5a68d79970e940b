CXX=g++ build_tool gcc-O0 -DCMAKE_BUILD_TYPE=Debug
CXX=clang++ build_tool clang-O3 -DCMAKE_BUILD_TYPE=Release
tests/identity.sh build-gcc-O0/dalk build-clang-O3/dalk build-gcc-O0/dalk-axis build-clang-O3/dalk-axis
