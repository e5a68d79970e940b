.ci/install-packages
