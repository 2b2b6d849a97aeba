file(REMOVE_RECURSE
  "CMakeFiles/patcher_tests.dir/patcher/dialogue_scripted_test.cpp.o"
  "CMakeFiles/patcher_tests.dir/patcher/dialogue_scripted_test.cpp.o.d"
  "patcher_tests"
  "patcher_tests.pdb"
  "patcher_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/patcher_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
