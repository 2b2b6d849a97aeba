# Empty dependencies file for quarzset_core.
# This may be replaced when dependencies are built.
