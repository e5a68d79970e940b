# The oldest compilers the tree supports, one after the other.
test_suite gcc-11 g++-11 -DCMAKE_BUILD_TYPE=Release
test_suite clang-13 clang++-13 -DCMAKE_BUILD_TYPE=Release
