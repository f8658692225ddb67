# Read by cpack as it makes a package (CPACK_PROJECT_CONFIG_FILE): the Debian package's library
# dependencies come from dpkg-shlibdeps without SQLite, whose one entry packaging.cmake writes.
set(SHLIBDEPS_EXECUTABLE "${CMAKE_CURRENT_LIST_DIR}/deb-shlibdeps.sh")
