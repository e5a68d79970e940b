page_test webkit xvfb-run -a
