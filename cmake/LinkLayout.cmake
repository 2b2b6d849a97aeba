# Where the linked tool's code and data go (cmake/linker/layout.ld.in says
# why): so that a run maps few windows of the binary, and the dialogue none of
# the commands'.
#
# - The code only the commands run, apart from the dialogue's: the whole of the
#   commands' library (src/commands) and of the core (src/core), which nothing
#   of the dialogue calls, in a code segment of its own, in the order of
#   cmake/linker/commands_code.txt. The boundary is the build graph's: the
#   dialogue's library stands on the domain (src/core/block) and the runtime
#   alone, so nothing it calls can be in these two.
# - What every run touches, first: the code of the C library's objects a run
#   executes (cmake/linker/resident_code.txt) with the tool's own code outside
#   the commands, before the rest of the library's; the tool's constants, those
#   of the same objects of the library and of the few more whose constants a
#   run reads (cmake/linker/resident_constants.txt) at the start of a window,
#   the rest of the library's after the unwinding tables.
# - The commands' zeroed data after all other, its large rarely used states
#   (sections .bss.NAME) last.
#
# Only where it is understood: an ELF link by a linker that takes a script
# added with INSERT (GNU ld, lld), checked at configure time. Elsewhere (the
# Windows build) the tool is linked as before. A listed member that the C
# library does not hold matches nothing, so another C library links as well.
include(CheckLinkerFlag)

# Input-section patterns for a linker script: for each ARCHIVE:MEMBER line of
# the list File (lines starting with # are comments), that member's sections
# Sections, one pattern a line.
function(quarzset_listed_sections Out File Sections)
  file(STRINGS ${File} lines REGEX "^[^#]")
  set(patterns "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(NOT line STREQUAL "")
      string(APPEND patterns "\n    *${line}(${Sections})")
    endif()
  endforeach()
  set(${Out} "${patterns}" PARENT_SCOPE)
endfunction()

function(quarzset_lay_out_link Target)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
  endif()
  set(lists ${PROJECT_SOURCE_DIR}/cmake/linker)
  foreach(library quarzset_runtime quarzset_core_block quarzset_dialogue quarzset_core quarzset_commands)
    set(archive_${library} ${CMAKE_STATIC_LIBRARY_PREFIX}${library}${CMAKE_STATIC_LIBRARY_SUFFIX})
  endforeach()

  # The commands' code and zeroed data: the listed files' (FOLDER/FILE of
  # src) in order, then the rest of the two libraries'.
  file(STRINGS ${lists}/commands_code.txt files REGEX "^[^#]")
  set(QUARZSET_APART_TEXT "")
  set(QUARZSET_APART_BSS "")
  foreach(file IN LISTS files)
    string(STRIP "${file}" file)
    if(file MATCHES "^(commands|core)/(.+)$")
      set(object "*${archive_quarzset_${CMAKE_MATCH_1}}:${CMAKE_MATCH_2}.cpp${CMAKE_CXX_OUTPUT_EXTENSION}")
      string(APPEND QUARZSET_APART_TEXT "\n    ${object}(.text .text.*)")
      string(APPEND QUARZSET_APART_BSS "\n    ${object}(.bss)")
    elseif(NOT file STREQUAL "")
      message(FATAL_ERROR "cmake/linker/commands_code.txt: '${file}' is not commands/FILE or core/FILE")
    endif()
  endforeach()
  set(alone "")
  foreach(library quarzset_commands quarzset_core)
    string(APPEND QUARZSET_APART_TEXT "\n    *${archive_${library}}:*(.text .text.*)")
    string(APPEND QUARZSET_APART_BSS "\n    *${archive_${library}}:*(.bss)")
    string(APPEND alone "\n    *${archive_${library}}:*(.bss.*)")
  endforeach()
  # The zeroed variables of sections of their own (.bss.NAME: a large state
  # touched only by some runs) after all the others, so that none parts two
  # variables every run of the commands writes.
  string(APPEND QUARZSET_APART_BSS ${alone})

  # What every run touches: the tool's own code outside the two libraries
  # placed apart (the target's objects, the runtime, the domain, the
  # dialogue), the constants of all of it.
  quarzset_listed_sections(QUARZSET_RESIDENT_CODE ${lists}/resident_code.txt ".text .text.*")
  quarzset_listed_sections(code_constants ${lists}/resident_code.txt ".rodata .rodata.*")
  quarzset_listed_sections(QUARZSET_RESIDENT_CONSTANTS ${lists}/resident_constants.txt ".rodata .rodata.*")
  string(PREPEND QUARZSET_RESIDENT_CONSTANTS "${code_constants}")
  set(QUARZSET_OWN_CODE "\n    */${Target}.dir/*(.text .text.*)")
  set(QUARZSET_OWN_CONSTANTS "\n    */${Target}.dir/*(.rodata .rodata.*)")
  foreach(library quarzset_runtime quarzset_core_block quarzset_dialogue)
    string(APPEND QUARZSET_OWN_CODE "\n    *${archive_${library}}:*(.text .text.*)")
  endforeach()
  foreach(library quarzset_runtime quarzset_core_block quarzset_dialogue quarzset_core quarzset_commands)
    string(APPEND QUARZSET_OWN_CONSTANTS "\n    *${archive_${library}}:*(.rodata .rodata.*)")
  endforeach()

  set(script ${PROJECT_BINARY_DIR}/layout.ld)
  configure_file(${lists}/layout.ld.in ${script} @ONLY)
  check_linker_flag(CXX "LINKER:-T,${script}" QUARZSET_LINKER_TAKES_LAYOUT)
  if(QUARZSET_LINKER_TAKES_LAYOUT)
    target_link_options(${Target} PRIVATE "LINKER:-T,${script}")
    set_property(TARGET ${Target} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
endfunction()
