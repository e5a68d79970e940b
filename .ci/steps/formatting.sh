# Pinned: the tree is formatted and checked with version 14, and another
# version formats some lines otherwise.
clang-format-14 --dry-run -Werror src/*/*.cpp src/*/*.h tests/*.cpp tests/*.h tests/unit/*.cpp \
    tests/unit/*.h tests/fuzz/*.cpp web/*.cpp
