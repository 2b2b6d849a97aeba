# The browser page beside the native build: a page made by the web preset
# (build-web/quarzset.html), given in QUARZSET_WEB_PAGE, is installed with the
# rest (the package's data folder; beside the program in the Windows zip) and
# tested against this build's tool.
set(QUARZSET_WEB_PAGE "" CACHE FILEPATH
    "The browser page built by the web preset (build-web/quarzset.html): installed and tested with this build")
if(QUARZSET_WEB_PAGE)
  if(NOT EXISTS "${QUARZSET_WEB_PAGE}")
    message(FATAL_ERROR "QUARZSET_WEB_PAGE: no page at ${QUARZSET_WEB_PAGE} (build it with: cmake --workflow --preset web)")
  endif()
  if(WIN32)
    # The zip keeps everything in its top folder, beside the program.
    install(FILES "${QUARZSET_WEB_PAGE}" DESTINATION .)
  else()
    install(FILES "${QUARZSET_WEB_PAGE}" DESTINATION ${CMAKE_INSTALL_DATADIR}/quarzset)
  endif()
endif()
