# Empty dependencies file for patcher_tests.
# This may be replaced when dependencies are built.
