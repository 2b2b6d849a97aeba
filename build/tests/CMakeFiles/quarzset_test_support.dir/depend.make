# Empty dependencies file for quarzset_test_support.
# This may be replaced when dependencies are built.
