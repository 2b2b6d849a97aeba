# Installation of the manual page, the licence and the packages built from the
# install tree: a Debian package on Linux, a zip archive for Windows.
set(QUARZSET_PACKAGING ${PROJECT_SOURCE_DIR}/cmake/packaging)
set(QUARZSET_MANUAL ${PROJECT_SOURCE_DIR}/docs/quarzset.1)
set(QUARZSET_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
find_program(QUARZSET_GZIP gzip)
mark_as_advanced(QUARZSET_GZIP)

# Compresses SOURCE into the build tree as NAME (gzip -9 -n: no name, no time
# stamp, so the same text gives the same bytes) and installs it in DESTINATION
# (not when DESTINATION is empty).
function(quarzset_install_gzipped Source Name Destination)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/${Name}
    COMMAND ${QUARZSET_GZIP} -9 -n -c ${Source} > ${PROJECT_BINARY_DIR}/${Name}
    DEPENDS ${Source}
    COMMENT "Compressing ${Name}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER ${Name} Target)
  add_custom_target(quarzset_${Target} ALL DEPENDS ${PROJECT_BINARY_DIR}/${Name})
  if(Destination)
    install(FILES ${PROJECT_BINARY_DIR}/${Name} DESTINATION ${Destination})
  endif()
endfunction()

if(WIN32)
  # The zip: everything in its top folder, the manual as HTML rendered from the
  # same page, a README.txt with the CR LF line ends Windows editors expect.
  find_program(QUARZSET_MANDOC mandoc)
  mark_as_advanced(QUARZSET_MANDOC)
  if(NOT QUARZSET_MANDOC)
    message(FATAL_ERROR "mandoc is needed to render the manual page as HTML for the zip (Debian package mandoc)")
  endif()
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/quarzset.1.html
    COMMAND ${QUARZSET_MANDOC} -T html ${QUARZSET_MANUAL} > ${PROJECT_BINARY_DIR}/quarzset.1.html
    DEPENDS ${QUARZSET_MANUAL}
    COMMENT "Rendering the manual page as HTML"
    VERBATIM)
  add_custom_target(quarzset_manual_html ALL DEPENDS ${PROJECT_BINARY_DIR}/quarzset.1.html)
  install(FILES ${PROJECT_BINARY_DIR}/quarzset.1.html ${QUARZSET_LICENSE} DESTINATION .)

  # The zip holds the browser page beside the program, as its README.txt
  # says (cmake/WebPage.cmake installs it): without one, the build and its
  # tests go on, but no install, and so no zip, is made.
  if(NOT QUARZSET_BUILT_PAGE)
    message(STATUS "The zip: no browser page; cpack and cmake --install will refuse. Build the page with "
                   "cmake --workflow --preset web and configure with -DQUARZSET_WEB_PAGE=<that>/build-web/quarzset.html")
    install(CODE "message(FATAL_ERROR \"The zip holds the browser page: build it with cmake --workflow --preset web \"
                                     \"and configure this build with -DQUARZSET_WEB_PAGE=.../build-web/quarzset.html\")")
  endif()
  file(READ ${QUARZSET_PACKAGING}/README.txt Text)
  string(CONFIGURE "${Text}" Text @ONLY)
  string(REPLACE "\n" "\r\n" Text "${Text}")
  file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${Text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUARZSET_PACKAGING}/README.txt)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
else()
  # The manual page, gzipped as Debian keeps its manuals, where gzip is at hand.
  if(QUARZSET_GZIP)
    quarzset_install_gzipped(${QUARZSET_MANUAL} quarzset.1.gz ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${QUARZSET_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()

  # Shell completions, where bash-completion and zsh look for them. zsh reads
  # share/zsh/site-functions of its own prefix and of /usr/local; Debian's zsh
  # reads a package's completions from /usr/share/zsh/vendor-completions
  # instead. So a plain install puts it in site-functions (a component of its
  # own, which the package leaves out) and the package in vendor-completions.
  install(FILES ${PROJECT_SOURCE_DIR}/share/completions/quarzset.bash
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME quarzset)
  install(FILES ${PROJECT_SOURCE_DIR}/share/completions/_quarzset
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/site-functions COMPONENT ZshSiteFunctions)
  install(FILES ${PROJECT_SOURCE_DIR}/share/completions/_quarzset
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions COMPONENT Debian EXCLUDE_FROM_ALL)

  # The licence as a machine-readable Debian copyright file: the licence text
  # after its title line, each line indented by one blank, empty lines as " .".
  file(STRINGS ${QUARZSET_LICENSE} LicenseLines)
  list(FILTER LicenseLines EXCLUDE REGEX "^(MIT License|Copyright .*)$")
  set(QUARZSET_LICENSE_PARAGRAPH "")
  set(Leading TRUE)
  foreach(Line IN LISTS LicenseLines)
    if(Line STREQUAL "" AND Leading)
      continue()
    endif()
    set(Leading FALSE)
    if(Line STREQUAL "")
      string(APPEND QUARZSET_LICENSE_PARAGRAPH " .\n")
    else()
      string(APPEND QUARZSET_LICENSE_PARAGRAPH " ${Line}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "\n$" "" QUARZSET_LICENSE_PARAGRAPH "${QUARZSET_LICENSE_PARAGRAPH}")
  # Where the source comes from, when the project's homepage is given.
  set(QUARZSET_COPYRIGHT_SOURCE "")
  if(QUARZSET_HOMEPAGE)
    set(QUARZSET_COPYRIGHT_SOURCE "\nSource: ${QUARZSET_HOMEPAGE}")
  endif()
  configure_file(${QUARZSET_PACKAGING}/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
  set(QUARZSET_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quarzset)
  install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_SOURCE_DIR}/docs/quarzset.schema.json
          DESTINATION ${QUARZSET_DOCDIR})
  if(QUARZSET_GZIP)
    configure_file(${QUARZSET_PACKAGING}/changelog.Debian.in ${PROJECT_BINARY_DIR}/changelog.Debian @ONLY)
    quarzset_install_gzipped(${PROJECT_BINARY_DIR}/changelog.Debian changelog.Debian.gz "")
    install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${QUARZSET_DOCDIR}
            COMPONENT Debian EXCLUDE_FROM_ALL)
    quarzset_install_gzipped(${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog.gz ${QUARZSET_DOCDIR})
  endif()
  # The detached debug file (made after each link, see the quarzset target),
  # for the quarzset-dbg package only: debuggers look for it under /usr/lib/debug.
  install(DIRECTORY ${PROJECT_BINARY_DIR}/debug/ DESTINATION lib/debug
          COMPONENT Debug EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quarzset-dbg
          COMPONENT Debug EXCLUDE_FROM_ALL)
  if(QUARZSET_GZIP)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quarzset-dbg
            COMPONENT Debug EXCLUDE_FROM_ALL)
  endif()
  # What lintian is told to accept, each with its reason.
  install(FILES ${QUARZSET_PACKAGING}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME quarzset
          COMPONENT Debian EXCLUDE_FROM_ALL)
endif()

# What every package says about itself.
set(CPACK_PACKAGE_NAME quarzset)
set(CPACK_PACKAGE_VENDOR "quarzset")
set(CPACK_PACKAGE_VERSION ${QUARZSET_VERSION})
# Description lines within 72 columns: Debian shows them indented by one
# blank, and lintian wants them within 80.
set(QUARZSET_SUMMARY "re-target a DDS generator's firmware image to another crystal")
set(QUARZSET_DESCRIPTION
    "quarzset computes the eight 32-bit tuning words of a DDS generator's
output steps, 10 MHz down to 1 Hz, for the frequency of its crystal, and
rewrites them in the last 36 bytes of its firmware image, listing the
old and the new bytes. An image whose block does not carry the frame of
the current layout is refused and left untouched.
Run without arguments it is the dialogue, a byte-for-byte port of the
DOS tool QUARZSET.EXE V1.0. The command quarzset inspect IMAGE shows the
block, its words and the crystal it was made for; quarzset patch IMAGE
writes the block for a crystal (--crystal), a calibration (--at,
--measured) or given bytes (--block), also as a dry run or as JSON.
The same computation as a web page, one file that needs no server:
/usr/share/quarzset/quarzset.html.")
if(WIN32)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QUARZSET_SUMMARY}")
  set(CPACK_PACKAGE_DESCRIPTION "${QUARZSET_DESCRIPTION}")
endif()
set(CPACK_PACKAGE_CONTACT "${QUARZSET_MAINTAINER}")

# Failure reports name code addresses. The Debian package holds the binary
# stripped (CPack strips what install(TARGETS) installs); its debug information
# goes into a detached file in a package of its own, quarzset-dbg, under
# /usr/lib/debug/.build-id, where addr2line finds it by the binary's build ID.
# The build tree's binary and a plain cmake --install keep it all in one file.
# The zip keeps quarzset.exe as built.
if(NOT WIN32)
  set(CPACK_STRIP_FILES ON)
endif()
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
endif()

# Debian package.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The maintainer and the homepage are the cache values of CMakeLists.txt; with
# no homepage given the package has no Homepage field.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUARZSET_MAINTAINER}")
if(QUARZSET_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUARZSET_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# Two packages: quarzset (the tool, its manual, its documents) and quarzset-dbg
# (the binary's detached debug file).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Debian Debug)
# The Debian-only files (changelog.Debian.gz, lintian overrides), which a plain
# cmake --install leaves out, go into the quarzset package with the tool.
set(CPACK_COMPONENT_RUNTIME_GROUP Runtime)
set(CPACK_COMPONENT_DEBIAN_GROUP Runtime)
set(CPACK_COMPONENT_DEBUG_GROUP Debug)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME quarzset)
set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME quarzset-dbg)
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "quarzset (= ${QUARZSET_VERSION}-1)")
# Each package's own summary line: the Debian generator would put the common
# CPACK_PACKAGE_DESCRIPTION_SUMMARY before both, so that one is left unset.
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${QUARZSET_SUMMARY}\n${QUARZSET_DESCRIPTION}")
set(CPACK_DEBIAN_DEBUG_DESCRIPTION "debug information for quarzset
The detached debug file of the quarzset binary, found by its build ID.
With it installed, addr2line -e /usr/bin/quarzset turns the location in
a failure report (Runtime error NNN at SSSS:OOOO) into a function, a
source file and a line.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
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

# Reproducible packages: every time stamp in them is the last commit's
# (SOURCE_DATE_EPOCH, found when cpack runs, unless its environment sets one),
# and the gzipped files carry none.
find_program(QUARZSET_GIT git)
mark_as_advanced(QUARZSET_GIT)
configure_file(${QUARZSET_PACKAGING}/CPackProjectConfig.cmake.in ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)

include(CPack)
