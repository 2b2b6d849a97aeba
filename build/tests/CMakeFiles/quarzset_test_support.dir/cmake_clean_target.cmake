file(REMOVE_RECURSE
  "libquarzset_test_support.a"
)
