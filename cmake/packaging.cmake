# Installed in Debian's games layout: the binary in games/, its game folder
# in share/games/tarvel/ (the launcher finds it at ../share/games/tarvel from
# the binary, so any prefix works: /usr, /usr/local, ~/.local), the manual
# page, the copyright file and the changelog, a desktop entry that names the
# game folder, and the icon in the usual places.
set(TARVEL_MAINTAINER "The Tarvel developers <developers@tarvel.org>" CACHE STRING
    "The package's Maintainer field and the changelog's signature: Name <mail>")
set(TARVEL_ITP_BUG "" CACHE STRING
    "The Debian ITP bug the first changelog entry closes (empty: none filed yet)")
set(TARVEL_INSTALL_BINDIR games)
set(TARVEL_INSTALL_GAMEDIR share/games/tarvel)
install(TARGETS tarvel RUNTIME DESTINATION ${TARVEL_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/options.txt DESTINATION ${TARVEL_INSTALL_GAMEDIR})
install(DIRECTORY ${TARVEL_GAME_DIR}/Data DESTINATION ${TARVEL_INSTALL_GAMEDIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION share/icons)

# The manual page and the changelog, compressed the way Debian's policy asks
# (gzip -9n: no name, no time stamp, the same bytes on every build).
set(TARVEL_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
if(TARVEL_ITP_BUG)
    set(TARVEL_CHANGELOG_CLOSES " (Closes: #${TARVEL_ITP_BUG})")
else()
    set(TARVEL_CHANGELOG_CLOSES "")
    install(FILES packaging/tarvel.lintian-overrides DESTINATION share/lintian/overrides
        RENAME tarvel)
endif()
configure_file(packaging/changelog.in ${TARVEL_PACKAGING_DIR}/changelog.Debian @ONLY)
find_program(TARVEL_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${TARVEL_PACKAGING_DIR}/tarvel.6.gz
    COMMAND ${TARVEL_GZIP} -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/tarvel.6 > tarvel.6.gz
    DEPENDS packaging/tarvel.6
    WORKING_DIRECTORY ${TARVEL_PACKAGING_DIR})
add_custom_command(OUTPUT ${TARVEL_PACKAGING_DIR}/changelog.Debian.gz
    COMMAND ${TARVEL_GZIP} -9n -c changelog.Debian > changelog.Debian.gz
    DEPENDS ${TARVEL_PACKAGING_DIR}/changelog.Debian
    WORKING_DIRECTORY ${TARVEL_PACKAGING_DIR})
add_custom_target(packaging_docs ALL DEPENDS
    ${TARVEL_PACKAGING_DIR}/tarvel.6.gz ${TARVEL_PACKAGING_DIR}/changelog.Debian.gz)
install(FILES ${TARVEL_PACKAGING_DIR}/tarvel.6.gz DESTINATION share/man/man6)
install(FILES packaging/copyright ${TARVEL_PACKAGING_DIR}/changelog.Debian.gz
    DESTINATION share/doc/tarvel)

# The desktop entry starts the installed binary with its game folder named,
# both as absolute paths under the prefix of this install (so a player's own
# Data/ folder in the home directory never takes over). It is written when
# the install runs, as the prefix is known only then (cmake --install
# --prefix, or cpack's /usr).
install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(TARVEL_DESKTOP_EXEC \"\${prefix}/${TARVEL_INSTALL_BINDIR}/tarvel --game \${prefix}/${TARVEL_INSTALL_GAMEDIR}\")
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/tarvel.desktop.in
        ${TARVEL_PACKAGING_DIR}/tarvel.desktop @ONLY)
")
install(FILES ${TARVEL_PACKAGING_DIR}/tarvel.desktop DESTINATION share/applications)

# `cpack` in the build folder makes tarvel_VERSION-1_ARCH.deb. The libraries
# come from dpkg-shlibdeps (dpkg-dev); the GL driver is loaded at run time,
# so no library names it and it is declared here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvel)
set(CPACK_PACKAGE_VENDOR "Tarvel")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small OpenGL game shell: logo slides, a menu and a level")
set(CPACK_PACKAGE_DESCRIPTION "Two logo slides, a main menu with hover previews and bursts of static,\nand a level with a control panel to drag, expand and collapse, drawn with\nOpenGL 1.1 in one window.")
set(CPACK_PACKAGE_CONTACT "${TARVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARVEL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri")
include(CPack)
