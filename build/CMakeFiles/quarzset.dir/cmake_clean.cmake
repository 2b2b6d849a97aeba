file(REMOVE_RECURSE
  "CMakeFiles/quarzset.dir/src/main.cpp.o"
  "CMakeFiles/quarzset.dir/src/main.cpp.o.d"
  "quarzset"
  "quarzset.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/quarzset.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
