page_test firefox
