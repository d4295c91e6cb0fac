# The Debian package: `cmake --build build --target package` (or `cpack` in build/) makes
# norla_<version>_<arch>.deb from the install rules. Library dependencies are computed with
# dpkg-shlibdeps (package dpkg-dev); they include the web view's renderer program
# (libqt6webenginecore6-bin), which the tests check.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norla)
set(CPACK_PACKAGE_VENDOR "The Norla developers")
set(CPACK_PACKAGE_CONTACT "The Norla developers <norla@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Internet TV player")
set(CPACK_PACKAGE_DESCRIPTION "Norla plays live TV channels from its channel list, HLS and HTTP \
streams, peer-to-peer channels and local media files. It comes with the updater Quillet.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
