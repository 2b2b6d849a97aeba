# Run after each link of the Linux binary (cmake -P): copies its debug
# information into a detached file named by the binary's build ID, as
# debuggers and addr2line look for it:
#   ${DebugRoot}/.build-id/NN/NNNN....debug
# Arguments: Binary, DebugRoot, Objcopy, Readelf.
execute_process(COMMAND ${Readelf} -n ${Binary} OUTPUT_VARIABLE Notes RESULT_VARIABLE Result)
if(NOT Result EQUAL 0 OR NOT Notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${Binary} has no build ID to name its debug file by")
endif()
set(DebugFile ${DebugRoot}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
file(REMOVE_RECURSE ${DebugRoot})
file(MAKE_DIRECTORY ${DebugRoot}/.build-id/${CMAKE_MATCH_1})
execute_process(COMMAND ${Objcopy} --only-keep-debug ${Binary} ${DebugFile} RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "objcopy could not write ${DebugFile}")
endif()
# A data file, not a program.
file(CHMOD ${DebugFile} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
