# The message catalog compiled into a target: the template po/quarzset.pot
# and every translation po/LANGUAGE.po made into the C++ table
# catalog/catalog_table.h (cmake/catalog/GenerateCatalog.cmake, a script of
# CMake's own, so that the build needs nothing else), made again whenever
# one of them changes. A new po/LANGUAGE.po is a new language at the next
# configure.
file(GLOB QUARZSET_CATALOGS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
set(QUARZSET_CATALOG_TEMPLATE ${PROJECT_SOURCE_DIR}/po/quarzset.pot)

function(quarzset_catalog Target)
  set(Folder ${PROJECT_BINARY_DIR}/generated)
  set(Table ${Folder}/catalog/catalog_table.h)
  add_custom_command(
    OUTPUT ${Table}
    COMMAND ${CMAKE_COMMAND} -DTemplate=${QUARZSET_CATALOG_TEMPLATE} "-DCatalogs=${QUARZSET_CATALOGS}"
            -DOutput=${Table} -P ${PROJECT_SOURCE_DIR}/cmake/catalog/GenerateCatalog.cmake
    DEPENDS ${QUARZSET_CATALOG_TEMPLATE} ${QUARZSET_CATALOGS} ${PROJECT_SOURCE_DIR}/cmake/catalog/GenerateCatalog.cmake
    COMMENT "Compiling the message catalog (po/)"
    VERBATIM)
  target_sources(${Target} PRIVATE ${Table})
  target_include_directories(${Target} PUBLIC ${Folder})
endfunction()
