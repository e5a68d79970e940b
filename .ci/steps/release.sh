# Two releases of one commit, from two clones: the second as a long-lived
# checkout leaves it, every file older than the commit, with an untracked
# file and a build folder, and at another time of day.
local n
for n in 1 2; do
    rm -rf "$scratch/clone$n"
    git clone -q . "$scratch/clone$n"
done
find "$scratch/clone2" -path "$scratch/clone2/.git" -prune -o -type f -exec touch -d "2001-01-01" {} +
echo "not to be released" >"$scratch/clone2/untracked.txt"
cmake -S "$scratch/clone2" -B "$scratch/clone2/build" -DDALK_TESTS=OFF >/dev/null
"$scratch/clone1/packaging/release" "$scratch/release1"
sleep 1
"$scratch/clone2/packaging/release" "$scratch/release2"
cmp "$scratch/release1/SHA256SUMS" "$scratch/release2/SHA256SUMS"
release=$scratch/release1
packaging/check "$release" "" artefacts
