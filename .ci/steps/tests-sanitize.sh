test_suite asan-ubsan clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDALK_SANITIZE=ON
