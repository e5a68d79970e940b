# The documents' test in a decimal-comma locale, with each of Debian's awks.
need_native
local awk
for awk in mawk gawk; do
    echo "-- de_DE.UTF-8, $awk"
    DOCTEST_LOCALE=de_DE.UTF-8 DOCTEST_AWK=$awk bash tests/doctest.sh "$native" .
done
