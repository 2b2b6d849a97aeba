# After a CTest run: each skipped test with the reason it gave, from the
# files record_skip.sh left in Folder (set by the build's print_skips.cmake,
# which includes this one).
file(GLOB Reasons "${Folder}/*.txt")
foreach(Reason IN LISTS Reasons)
  get_filename_component(Name "${Reason}" NAME_WLE)
  file(READ "${Reason}" Text)
  string(STRIP "${Text}" Text)
  # Standard output: what CTest passes on from its post-test step.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${Name} skipped: ${Text}")
endforeach()
