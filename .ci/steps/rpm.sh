package_check rpm
