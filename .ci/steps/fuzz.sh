tests/fuzz/run.sh 60
