# The code only the commands run, placed apart from the dialogue's in the
# linked tool (cmake/linker/commands_apart.ld.in says why): the whole library
# of the commands, and the files of the core named in
# QUARZSET_COMMANDS_ONLY_CORE_SOURCES (paths from the project root), which
# nothing of the dialogue calls. A function of the core that the dialogue
# calls too lives in a file of its own outside that list.
#
# Only where it is understood: an ELF link by a linker that takes a script
# added with INSERT (GNU ld, lld), checked at configure time. Elsewhere (the
# Windows build) the tool is linked as before.
include(CheckLinkerFlag)

function(quarzset_place_commands_apart Target)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
  endif()
  set(core ${CMAKE_STATIC_LIBRARY_PREFIX}quarzset_core${CMAKE_STATIC_LIBRARY_SUFFIX})
  set(commands ${CMAKE_STATIC_LIBRARY_PREFIX}quarzset_commands${CMAKE_STATIC_LIBRARY_SUFFIX})
  set(text "*${commands}:*(.text .text.*)")
  set(bss "*${commands}:*(.bss .bss.*)")
  foreach(source IN LISTS QUARZSET_COMMANDS_ONLY_CORE_SOURCES)
    # A name that no longer matches a file would leave its code among the
    # dialogue's without a word.
    if(NOT "${PROJECT_SOURCE_DIR}/${source}" IN_LIST QUARZSET_CORE_SOURCES)
      message(FATAL_ERROR "QUARZSET_COMMANDS_ONLY_CORE_SOURCES names ${source}, which is not a source of the core")
    endif()
    # The archive member of a source is its file name with the object suffix.
    get_filename_component(name ${source} NAME)
    set(member "*${core}:${name}${CMAKE_CXX_OUTPUT_EXTENSION}")
    string(APPEND text "\n    ${member}(.text .text.*)")
    string(APPEND bss "\n    ${member}(.bss .bss.*)")
  endforeach()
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
