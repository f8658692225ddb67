# What a Debian user expects beside an installed program: manual pages (gzip -9n, as Debian wants
# them, so the same sources give the same bytes) and, in share/doc/strokewise, the copyright file
# and the changelog. The maintainer named in the changelog and the package is a setting.
set(STROKEWISE_MAINTAINER "The Strokewise developers <noreply@strokewise.example>"
    CACHE STRING "The package's maintainer: a name and a mail address")

find_program(STROKEWISE_GZIP gzip REQUIRED)
set(STROKEWISE_DOC_BINARY_DIR ${CMAKE_BINARY_DIR}/doc)

# Compresses PAGE (a roff manual page of SECTION) at build time and installs it in
# share/man/manSECTION, in the install component COMPONENT (optional; the default one otherwise,
# and then the page is built with everything).
function(strokewise_install_manual page section)
  cmake_parse_arguments(PARSE_ARGV 2 manual "" "COMPONENT" "")
  get_filename_component(name ${page} NAME)
  set(compressed ${STROKEWISE_DOC_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${STROKEWISE_DOC_BINARY_DIR}
      COMMAND ${STROKEWISE_GZIP} -9nc ${page} > ${compressed}
      DEPENDS ${page} VERBATIM)
  add_custom_target(manual_${name} ALL DEPENDS ${compressed})
  if(manual_COMPONENT)
    install(FILES ${compressed} DESTINATION share/man/man${section}
            COMPONENT ${manual_COMPONENT} EXCLUDE_FROM_ALL)
  else()
    install(FILES ${compressed} DESTINATION share/man/man${section})
  endif()
endfunction()

configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
               ${STROKEWISE_DOC_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${STROKEWISE_DOC_BINARY_DIR}/changelog.gz
    COMMAND ${STROKEWISE_GZIP} -9nc ${STROKEWISE_DOC_BINARY_DIR}/changelog
            > ${STROKEWISE_DOC_BINARY_DIR}/changelog.gz
    DEPENDS ${STROKEWISE_DOC_BINARY_DIR}/changelog VERBATIM)
add_custom_target(strokewise_changelog ALL DEPENDS ${STROKEWISE_DOC_BINARY_DIR}/changelog.gz)
