# The Debian package: `make deb` (cpack -G DEB in the build directory). It holds what
# `make install` puts under /usr, with the desktop entry and icon for --display=sdl, and
# the copyright and changelog that Debian asks for; debian-docs.cmake compresses the man
# pages and the changelog in the staged tree before it is packed.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zanto.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zanto.svg DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zanto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "ZANTO developers <zanto-devel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "terminal for VMS hosts over serial lines, ptys and the network")
# The synopsis is the summary; cpack indents these lines and marks the empty one.
set(CPACK_PACKAGE_DESCRIPTION
    "ZANTO turns a Linux terminal or its own window into a DEC video terminal
for a VMS host on a serial line, a pty or a TCP connection: VT100 and
VT220 emulation with Finnish and US character sets, Kermit file transfer,
capture and upload of text, a local and a host file manager that works by
typing DCL commands, Tektronix vector graphics, and a state file that
keeps the whole working state from one run to the next.

The package also holds zanto-kermit (scriptable transfers), zanto-vmshost
(a VMS-like host on a pty with a demo volume) and zanto-replay.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# zanto-vmshost runs Debian's C-Kermit as the demo host's Kermit server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ckermit)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian-docs.cmake)
# Read back by debian-docs.cmake when cpack runs.
set(CPACK_ZANTO_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
include(CPack)
