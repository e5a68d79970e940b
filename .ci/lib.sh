# What CI's steps share, sourced by .ci/run: the scratch folder's paths, the
# builds that several steps compare with (each made once a run, by the first
# step that needs it), and small checks. Each need_* sets its globals.

wine=/usr/lib/wine/wine64
version=$(sed -n 's/^project(dalk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# The guide's three measurements, for dalk-axis in the packages.
guide_axis=$'100 1023.60\n1000 1024.31\n1900 1024.95'

# chroot and rpm --root need root; without it, a user namespace stands in.
as_root=()
[ "$(id -u)" = 0 ] || as_root=(unshare --map-root-user)

# refute 'CHECK': fails if CHECK, a shell command line, succeeds
refute() {
    if bash -c "$1"; then
        echo "must not hold: $1"
        exit 1
    fi
}

# fresh_build NAME CMAKE_ARGS...: configure build-NAME anew and build it
fresh_build() {
    local name=$1
    shift
    rm -rf "build-$name"
    cmake -S . -B "build-$name" "$@" >/dev/null
    cmake --build "build-$name" -j
}

# build_tool NAME CMAKE_ARGS...: the programs alone, in a fresh build-NAME
build_tool() {
    local name=$1
    shift
    rm -rf "build-$name"
    cmake -S . -B "build-$name" -DDALK_TESTS=OFF "$@" >/dev/null
    cmake --build "build-$name" -j --target dalk dalk-axis
}

# test_suite NAME COMPILER CMAKE_ARGS...: the suite, each warning an error
test_suite() {
    CXX=$2 fresh_build "$1" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${@:3}"
    ctest --test-dir "build-$1" --output-on-failure
}

# The native build the others are compared with: the readme step's build/
# when that step ran before, else build-native/, whole (the documents'
# test installs it, manual pages and all, as the README's build-tool).
native= native_axis=
need_native() {
    [ -n "$native" ] && return
    echo "(the native build: build-native)"
    CXX=g++ fresh_build native -DCMAKE_BUILD_TYPE=Release -DDALK_TESTS=OFF
    native=build-native/dalk native_axis=build-native/dalk-axis
}

windows=build-x86_64-w64-mingw32
windows_built=
need_windows() { # the .exe files, their texts, and the Wine prefix
    [ -n "$windows_built" ] && return
    build_tool x86_64-w64-mingw32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
    cmake --build "$windows" -j
    "$wine" "$windows/dalk.exe" >/dev/null 2>&1 || true # sets up the Wine prefix, noisily
    windows_built=yes
}

# The page, its expected files (each vector's native output, and recon.bat
# as the native script with CR LF, which the windows step shows dalk.exe
# writes), and the page test's pinned npm packages.
web_built=
need_web() {
    [ -n "$web_built" ] && return
    need_native
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs} # emcc's acorn, where node is not Debian's
    rm -rf build-web
    emcmake cmake -S . -B build-web -DDALK_TESTS=OFF >/dev/null
    cmake --build build-web -j
    local expected=$scratch/web-expected n=0 args
    mkdir -p "$expected"
    cp "$native" "$native_axis" "$expected/"
    while read -r args; do
        n=$((n + 1))
        echo "$args" >"$expected/$n.args"
        "$native" $args >"$expected/$n.out" 2>"$expected/$n.err" && echo 0 >"$expected/$n.status" ||
            echo $? >"$expected/$n.status"
    done <tests/web/vectors
    perl -pe 's/\n/\r\n/g' "$expected/1.out" >"$expected/1.bat"
    mkdir -p "$scratch/npm"
    cp .ci/npm/package.json .ci/npm/package-lock.json "$scratch/npm/"
    npm ci --prefix "$scratch/npm" --cache "$scratch/npm-cache" --no-audit --no-fund
    web_built=yes
}
page_test() { # ENGINE [RUNNER...]
    need_web
    NODE_PATH="$scratch/npm/node_modules" "${@:2}" node tests/web/page.cjs "$1" \
        "build-web/dalk-$version.html" "$scratch/web-expected" "$scratch"
}

release=
need_release() { [ -n "$release" ] || { echo "(the release first)" && run_step release; }; }

# package_check KIND: packaging/check on the release, against the native build
package_check() {
    need_native
    need_release
    packaging/check "$release" "$(dirname "$native")" "$1"
}

# Daemons a step starts are stopped by their own pid files, whatever ends the run.
daemons=()
stop_daemons() {
    local file pid tries
    for file in "${daemons[@]}"; do
        pid=$(cat "$file" 2>/dev/null) && kill "$pid" 2>/dev/null || continue
        for ((tries = 0; tries < 100; tries++)); do kill -0 "$pid" 2>/dev/null && sleep 0.1 || break; done
    done
    daemons=()
}
