file(REMOVE_RECURSE
  "libquarzset_core.a"
)
