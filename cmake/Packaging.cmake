# Installation of the manual page and the packages built from the install tree:
# a Debian package on Linux, a zip archive for Windows.

# The manual page: gzipped as Debian keeps its manuals, where gzip is at hand.
set(QUARZSET_MANUAL ${PROJECT_SOURCE_DIR}/docs/quarzset.1)
find_program(QUARZSET_GZIP gzip)
mark_as_advanced(QUARZSET_GZIP)
if(QUARZSET_GZIP AND NOT WIN32)
  # -n leaves out name and time stamp, so the same page gives the same bytes.
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/quarzset.1.gz
    COMMAND ${QUARZSET_GZIP} -9 -n -c ${QUARZSET_MANUAL} > ${PROJECT_BINARY_DIR}/quarzset.1.gz
    DEPENDS ${QUARZSET_MANUAL}
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(quarzset_manual ALL DEPENDS ${PROJECT_BINARY_DIR}/quarzset.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/quarzset.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${QUARZSET_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# What every package says about itself.
set(CPACK_PACKAGE_NAME quarzset)
set(CPACK_PACKAGE_VENDOR "quarzset")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "re-target a DDS generator's firmware image to another crystal")
set(CPACK_PACKAGE_DESCRIPTION
    "quarzset asks for the frequency of the generator's crystal in hertz and for the
name of its firmware image, computes the eight 32-bit tuning words for the output
steps from 10 MHz down to 1 Hz, and rewrites them in place in the last 36 bytes of
the image, listing the old and the new bytes in hexadecimal. An image whose block
does not carry the frame of the current layout is refused and left untouched.
It is a byte-for-byte port of the DOS tool QUARZSET.EXE V1.0, with its Polish
dialogue, its numbered failure reports and its exit statuses.")
set(QUARZSET_PACKAGE_CONTACT "quarzset maintainers <maintainers@quarzset.invalid>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT "${QUARZSET_PACKAGE_CONTACT}")

# Failure reports name code addresses; the installed binary keeps its debug
# information so that addr2line can turn them into source lines.
set(CPACK_STRIP_FILES OFF)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
endif()

# Debian package.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUARZSET_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(QUARZSET_DPKG dpkg)
mark_as_advanced(QUARZSET_DPKG)
if(QUARZSET_DPKG AND NOT QUARZSET_DEB_ARCHITECTURE)
  execute_process(COMMAND ${QUARZSET_DPKG} --print-architecture
                  OUTPUT_VARIABLE QUARZSET_DPKG_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE QUARZSET_DPKG_RESULT)
  if(QUARZSET_DPKG_RESULT EQUAL 0)
    set(QUARZSET_DEB_ARCHITECTURE ${QUARZSET_DPKG_ARCHITECTURE} CACHE STRING
        "Debian architecture of the package (dpkg --print-architecture of the build machine)")
  endif()
endif()
if(QUARZSET_DEB_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUARZSET_DEB_ARCHITECTURE})
endif()
# A static binary needs nothing at run time; a dynamic one gets its library
# dependencies from dpkg-shlibdeps.
if(NOT QUARZSET_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

# Source archive: the tracked tree, without build trees and version control.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build[^/]*/")

include(CPack)
