# The Debian package of the desktop game, made by `cpack -G DEB` from the install rules. Its
# dependencies are read from the libraries the program links (dpkg-shlibdeps): the SDL2 family
# and SQLite runtime packages, at the versions this machine built against; libcurl, which the
# program loads at its first request rather than links, is listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME strokewise)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Strokewise developers")
set(CPACK_PACKAGE_CONTACT "${STROKEWISE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${STROKEWISE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://strokewise.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puzzle game: draw every figure in one stroke")
# The long description, in lines a package manager shows as they are.
set(CPACK_PACKAGE_DESCRIPTION "A calm puzzle game of dots and bars. Each of its 260 boards is a figure
to draw in one stroke, against a 120-second clock: walk every bar exactly
once, finish fast for three stars, and win a board to open the next.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Saved progress is written with an upsert that keeps the higher value, which SQLite has from 3.24
# on; the symbols the program links say only 3.7.15, so dpkg-shlibdeps leaves SQLite to this one
# entry (package_config.cmake).
# libcurl from 7.85, the first that takes the list of protocols a request may use
# (CURLOPT_PROTOCOLS_STR).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsqlite3-0 (>= 3.24), libcurl4 (>= 7.85.0)")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_config.cmake)
# The packaged program only: the tools and test programs have no install rules.
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
