package_check deb
