rm -rf build-tidy
cmake -S . -B build-tidy -DDALK_TESTS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
clang-tidy-14 -p build-tidy --quiet --warnings-as-errors='*' src/*/*.cpp
