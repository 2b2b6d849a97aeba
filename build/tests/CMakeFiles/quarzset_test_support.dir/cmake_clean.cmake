file(REMOVE_RECURSE
  "CMakeFiles/quarzset_test_support.dir/support/scripted_platform.cpp.o"
  "CMakeFiles/quarzset_test_support.dir/support/scripted_platform.cpp.o.d"
  "libquarzset_test_support.a"
  "libquarzset_test_support.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/quarzset_test_support.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
