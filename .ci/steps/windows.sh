need_native
need_windows
local exe imports name
for exe in dalk dalk-axis; do
    imports=$(x86_64-w64-mingw32-objdump -p "$windows/$exe.exe" | awk '/DLL Name:/ {print $3}')
    echo "$exe.exe imports:" $imports
    if grep -viE '^(kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$' <<<"$imports"; then
        echo "$exe.exe needs a DLL beyond the system's"
        exit 1
    fi
    # Number conversions must be MinGW-w64's own, correctly rounded, never
    # msvcrt.dll's: no string-to-number and no printf or scanf family
    # function from it, but for the fprintf and vfprintf with which MinGW's
    # start-up code reports its own failures (an empty program imports them).
    x86_64-w64-mingw32-objdump -p "$windows/$exe.exe" |
        awk '/DLL Name:/ {on = tolower($3) == "msvcrt.dll"} on && NF == 3 && $2 ~ /^[0-9]+$/ {print $3}' \
            >"$scratch/msvcrt-imports"
    grep -x strlen "$scratch/msvcrt-imports" >/dev/null # the listing is read
    refute "grep -iE 'printf|scanf|^_?(strto|wcsto|ato|wto)|cvt' $scratch/msvcrt-imports | grep -vxE 'fprintf|vfprintf'"
done
(cd "$windows" && cpack -G ZIP)
cmake -E tar tf "$windows"/dalk-*-win64.zip | sort | tee "$scratch/zip-contents"
for name in dalk.exe dalk-axis.exe dalk.txt dalk-axis.txt README.txt running.txt LICENSE.txt CHANGELOG.txt; do
    grep "/$name\$" "$scratch/zip-contents" >/dev/null
done
refute "grep -F 'doc/running.md' $windows/README.txt" # the zip holds running.txt
tests/identity.sh --runner "$wine" --crlf "$native" "$windows/dalk.exe" "$native_axis" "$windows/dalk-axis.exe"
# The documents' Command Prompt blocks, under Wine's cmd, with .exe stand-ins.
x86_64-w64-mingw32-g++ -std=c++20 -O2 -static -Wall -Wextra -Werror tests/standin.cpp \
    -o "$windows/standin.exe"
DOCTEST_WINDOWS=$windows bash tests/doctest.sh "$native" . README.md doc/running.md
