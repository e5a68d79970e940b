# The static binary's own properties; and, since a static binary holds the
# C library's code too, the fortified calls and the stack protector are read
# from what the native build, a dynamic one of the same flags, imports.
need_native
CXX=g++ build_tool static -DCMAKE_BUILD_TYPE=Release -DDALK_STATIC=ON
local static=build-static/dalk
readelf -hW "$static" | grep -E "Type: +DYN" >/dev/null # position-independent
refute "readelf -lW $static | grep INTERP"              # no program loader
refute "readelf -dW $static | grep NEEDED"              # no shared library
readelf -lW "$static" | grep GNU_RELRO >/dev/null
readelf -dW "$static" | grep -E "FLAGS.*BIND_NOW" >/dev/null
readelf --dyn-syms -W "$native" | awk '$7 == "UND" {print $8}' >"$scratch/imports"
grep -E '^__[a-z]+_chk(@|$)' "$scratch/imports" >/dev/null  # fortified
grep -E '^__stack_chk_fail(@|$)' "$scratch/imports" >/dev/null # stack protector
echo "ok: static-pie, no NEEDED, RELRO and BIND_NOW; imports $(grep -cE '_chk(@|$)' "$scratch/imports") checked functions"
