# The README's own command, as it stands there, in a build/ of its own.
local command
command=$(grep -m1 '^cmake -S . -B build && ' README.md)
rm -rf build
bash -ec "$command"
native=build/dalk native_axis=build/dalk-axis
