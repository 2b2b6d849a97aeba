# The browser page beside the native build, the one place that installs it:
# in the package's data folder, or beside the program in the Windows zip.
# The page is either given (QUARZSET_WEB_PAGE: a page made by the web preset,
# build-web/quarzset.html) or, where emscripten is installed, made by this
# build itself in web/ of the build tree, with the web preset's settings.
# Either way the web.page test runs it against this build's tool.
set(QUARZSET_WEB_PAGE "" CACHE FILEPATH
    "A browser page built by the web preset (build-web/quarzset.html) to install and test instead of building one")
set(QUARZSET_BUILT_PAGE "")
if(QUARZSET_WEB_PAGE)
  if(NOT EXISTS "${QUARZSET_WEB_PAGE}")
    message(FATAL_ERROR "QUARZSET_WEB_PAGE: no page at ${QUARZSET_WEB_PAGE} (build it with: cmake --workflow --preset web)")
  endif()
  set(QUARZSET_BUILT_PAGE "${QUARZSET_WEB_PAGE}")
  message(STATUS "The browser page: ${QUARZSET_WEB_PAGE}")
elseif(NOT CMAKE_CROSSCOMPILING)
  find_program(QUARZSET_PAGE_EMCC emcc)
  find_program(QUARZSET_PAGE_NODE node)
  mark_as_advanced(QUARZSET_PAGE_EMCC QUARZSET_PAGE_NODE)
  if(QUARZSET_PAGE_EMCC AND QUARZSET_PAGE_NODE)
    include(ExternalProject)
    ExternalProject_Add(quarzset_web_page
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${PROJECT_BINARY_DIR}/web
      CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/emscripten.cmake
                 -DCMAKE_BUILD_TYPE=MinSizeRel -DQUARZSET_TESTS=OFF
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${PROJECT_BINARY_DIR}/web/quarzset.html
      USES_TERMINAL_BUILD ON)
    set(QUARZSET_BUILT_PAGE ${PROJECT_BINARY_DIR}/web/quarzset.html)
    message(STATUS "The browser page: built with emscripten into ${PROJECT_BINARY_DIR}/web/quarzset.html")
  else()
    message(STATUS "The browser page: not built, installed or tested: emscripten (emcc) and node are needed "
                   "(Debian packages emscripten, nodejs), or QUARZSET_WEB_PAGE naming a page built by the web preset")
  endif()
endif()
if(QUARZSET_BUILT_PAGE)
  if(WIN32)
    install(FILES "${QUARZSET_BUILT_PAGE}" DESTINATION . RENAME quarzset.html)
  else()
    install(FILES "${QUARZSET_BUILT_PAGE}" DESTINATION ${CMAKE_INSTALL_DATADIR}/quarzset)
  endif()
endif()
