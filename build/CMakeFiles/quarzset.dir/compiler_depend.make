# Empty compiler generated dependencies file for quarzset.
# This may be replaced when dependencies are built.
