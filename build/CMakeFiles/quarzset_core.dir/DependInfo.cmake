
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/patcher/dialogue.cpp" "CMakeFiles/quarzset_core.dir/src/patcher/dialogue.cpp.o" "gcc" "CMakeFiles/quarzset_core.dir/src/patcher/dialogue.cpp.o.d"
  "/work/main/src/patcher/patch_placeholder.cpp" "CMakeFiles/quarzset_core.dir/src/patcher/patch_placeholder.cpp.o" "gcc" "CMakeFiles/quarzset_core.dir/src/patcher/patch_placeholder.cpp.o.d"
  "/work/main/src/patcher/tuning_block.cpp" "CMakeFiles/quarzset_core.dir/src/patcher/tuning_block.cpp.o" "gcc" "CMakeFiles/quarzset_core.dir/src/patcher/tuning_block.cpp.o.d"
  "/work/main/src/runtime/arith_placeholder.cpp" "CMakeFiles/quarzset_core.dir/src/runtime/arith_placeholder.cpp.o" "gcc" "CMakeFiles/quarzset_core.dir/src/runtime/arith_placeholder.cpp.o.d"
  "/work/main/src/runtime/console_in.cpp" "CMakeFiles/quarzset_core.dir/src/runtime/console_in.cpp.o" "gcc" "CMakeFiles/quarzset_core.dir/src/runtime/console_in.cpp.o.d"
  "/work/main/src/runtime/console_out.cpp" "CMakeFiles/quarzset_core.dir/src/runtime/console_out.cpp.o" "gcc" "CMakeFiles/quarzset_core.dir/src/runtime/console_out.cpp.o.d"
  "/work/main/src/runtime/decimal_placeholder.cpp" "CMakeFiles/quarzset_core.dir/src/runtime/decimal_placeholder.cpp.o" "gcc" "CMakeFiles/quarzset_core.dir/src/runtime/decimal_placeholder.cpp.o.d"
  "/work/main/src/runtime/failure.cpp" "CMakeFiles/quarzset_core.dir/src/runtime/failure.cpp.o" "gcc" "CMakeFiles/quarzset_core.dir/src/runtime/failure.cpp.o.d"
  "/work/main/src/runtime/platform/posix.cpp" "CMakeFiles/quarzset_core.dir/src/runtime/platform/posix.cpp.o" "gcc" "CMakeFiles/quarzset_core.dir/src/runtime/platform/posix.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
