#!/bin/sh
# dpkg-shlibdeps for the package, leaving SQLite out: the symbols the program links say only
# 3.7.15, but saved progress needs 3.24 (see packaging.cmake), which is listed by hand, so the
# package names SQLite once.
exec dpkg-shlibdeps -xlibsqlite3-0 "$@"
