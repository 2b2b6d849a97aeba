# The code only the commands run, placed apart from the dialogue's in the
# linked tool (cmake/linker/commands_apart.ld.in says why): the whole of the
# commands' library (src/commands) and of the core (src/core), which nothing of
# the dialogue calls. The boundary is the build graph's: the dialogue's
# library stands on the domain (src/core/block) and the runtime alone, so
# nothing it calls can be in these two.
#
# Only where it is understood: an ELF link by a linker that takes a script
# added with INSERT (GNU ld, lld), checked at configure time. Elsewhere (the
# Windows build) the tool is linked as before.
include(CheckLinkerFlag)

function(quarzset_place_commands_apart Target)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
  endif()
  set(text "")
  set(bss "")
  set(alone "")
  # The zeroed variables of sections of their own (.bss.NAME: a large state
  # touched only by some runs) after all the others, so that none parts two
  # variables every run of the commands writes.
  foreach(library quarzset_commands quarzset_core)
    set(archive ${CMAKE_STATIC_LIBRARY_PREFIX}${library}${CMAKE_STATIC_LIBRARY_SUFFIX})
    string(APPEND text "\n    *${archive}:*(.text .text.*)")
    string(APPEND bss "\n    *${archive}:*(.bss)")
    string(APPEND alone "\n    *${archive}:*(.bss.*)")
  endforeach()
  string(APPEND bss ${alone})
  set(QUARZSET_APART_TEXT ${text})
  set(QUARZSET_APART_BSS ${bss})
  set(script ${PROJECT_BINARY_DIR}/commands_apart.ld)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/linker/commands_apart.ld.in ${script} @ONLY)
  check_linker_flag(CXX "LINKER:-T,${script}" QUARZSET_LINKER_TAKES_INSERT)
  if(QUARZSET_LINKER_TAKES_INSERT)
    target_link_options(${Target} PRIVATE "LINKER:-T,${script}")
    set_property(TARGET ${Target} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
endfunction()
