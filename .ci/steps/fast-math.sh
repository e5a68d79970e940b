if CXXFLAGS=-ffast-math build_tool fast-math >"$scratch/fast-math.log" 2>&1; then
    echo "the -ffast-math build succeeded"
    exit 1
fi
grep "must not be built with -ffast-math" "$scratch/fast-math.log"
