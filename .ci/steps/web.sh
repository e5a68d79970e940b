# The page's WebAssembly under node against the native build, on
# identity.sh's vectors; then the page itself, from file://, in Chromium.
need_web
tests/identity.sh --runner node "$native" build-web/dalk_node.js "$native_axis" build-web/dalk-axis_node.js
page_test chromium
