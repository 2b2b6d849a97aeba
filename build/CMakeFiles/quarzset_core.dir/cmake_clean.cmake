file(REMOVE_RECURSE
  "CMakeFiles/quarzset_core.dir/src/patcher/dialogue.cpp.o"
  "CMakeFiles/quarzset_core.dir/src/patcher/dialogue.cpp.o.d"
  "CMakeFiles/quarzset_core.dir/src/patcher/patch_placeholder.cpp.o"
  "CMakeFiles/quarzset_core.dir/src/patcher/patch_placeholder.cpp.o.d"
  "CMakeFiles/quarzset_core.dir/src/patcher/tuning_block.cpp.o"
  "CMakeFiles/quarzset_core.dir/src/patcher/tuning_block.cpp.o.d"
  "CMakeFiles/quarzset_core.dir/src/runtime/arith_placeholder.cpp.o"
  "CMakeFiles/quarzset_core.dir/src/runtime/arith_placeholder.cpp.o.d"
  "CMakeFiles/quarzset_core.dir/src/runtime/console_in.cpp.o"
  "CMakeFiles/quarzset_core.dir/src/runtime/console_in.cpp.o.d"
  "CMakeFiles/quarzset_core.dir/src/runtime/console_out.cpp.o"
  "CMakeFiles/quarzset_core.dir/src/runtime/console_out.cpp.o.d"
  "CMakeFiles/quarzset_core.dir/src/runtime/decimal_placeholder.cpp.o"
  "CMakeFiles/quarzset_core.dir/src/runtime/decimal_placeholder.cpp.o.d"
  "CMakeFiles/quarzset_core.dir/src/runtime/failure.cpp.o"
  "CMakeFiles/quarzset_core.dir/src/runtime/failure.cpp.o.d"
  "CMakeFiles/quarzset_core.dir/src/runtime/platform/posix.cpp.o"
  "CMakeFiles/quarzset_core.dir/src/runtime/platform/posix.cpp.o.d"
  "libquarzset_core.a"
  "libquarzset_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/quarzset_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
