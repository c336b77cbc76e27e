# What `cmake --install` puts where, and the two Debian packages that CPack builds from it
# (`make package`): bt2magnet, the command line without Qt, and bt2magnet-gui, the desktop
# program with its desktop entry, icons and AppStream metainfo.

set(bt2magnet_app_id io.github.bt2magnet)

# The command line: the program, its bash, zsh and fish completions (in the folders where
# Debian's shells look for those of packages), the licence.
install(TARGETS bt2magnet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/bt2magnet RENAME copyright COMPONENT cli)
install(FILES src/cli/bt2magnet.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME bt2magnet COMPONENT cli)
install(FILES src/cli/bt2magnet.zsh-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
        RENAME _bt2magnet COMPONENT cli)
install(FILES src/cli/bt2magnet.fish-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
        RENAME bt2magnet.fish COMPONENT cli)
# The man pages of both programs.
include(cmake/man_pages.cmake)

if(BT2MAGNET_GUI)
  install(TARGETS bt2magnet-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
  install(FILES packaging/${bt2magnet_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  install(FILES src/app/icons/bt2magnet.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps COMPONENT gui)
  install(FILES src/app/icons/bt2magnet.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
  # The release is dated by SOURCE_DATE_EPOCH (reproducible.cmake).
  string(TIMESTAMP BT2MAGNET_RELEASE_DATE "%Y-%m-%d" UTC)
  configure_file(packaging/${bt2magnet_app_id}.metainfo.xml ${CMAKE_BINARY_DIR}/${bt2magnet_app_id}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${bt2magnet_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          COMPONENT gui)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/bt2magnet-gui RENAME copyright COMPONENT gui)
endif()

# Who answers for the packages, and their home page when the build names one (a URL).
set(BT2MAGNET_MAINTAINER "The bt2magnet developers <maintainers@bt2magnet.invalid>")
if(BT2MAGNET_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${BT2MAGNET_HOMEPAGE})
endif()

# The Debian changelog of both packages, dated by SOURCE_DATE_EPOCH, compressed without a name or
# date of its own. The packages are native (no Debian revision), so it is changelog.gz.
string(TIMESTAMP BT2MAGNET_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(packaging/changelog.in ${changelog} @ONLY)
add_custom_command(
  OUTPUT ${changelog}.gz
  COMMAND gzip -9nc ${changelog} > ${changelog}.gz
  DEPENDS ${changelog}
  COMMENT "Compressing the Debian changelog")
add_custom_target(debian_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/bt2magnet COMPONENT cli)
if(BT2MAGNET_GUI)
  install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/bt2magnet-gui COMPONENT gui)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bt2magnet)
set(CPACK_PACKAGE_VENDOR "The bt2magnet developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(BT2MAGNET_GUI)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BT2MAGNET_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# cpack (3.25) gives every file in the packages, and the archive members, SOURCE_DATE_EPOCH as
# their date; this file, read by cpack itself, sets it to the build's own.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/cpack-source-date.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE}
     CONTENT "set(ENV{SOURCE_DATE_EPOCH} ${BT2MAGNET_SOURCE_DATE_EPOCH})\n")
# Library dependencies from dpkg-shlibdeps; what it cannot see is named below. The long
# descriptions are wrapped to lintian's 80 columns.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME bt2magnet)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
string(CONCAT CPACK_COMPONENT_CLI_DESCRIPTION
    "turn .torrent files into magnet links (command line)\n"
    "bt2magnet prints the magnet link of every BitTorrent metainfo file given,\n"
    "or found below a folder, as links, [name]link lines, tab-separated values\n"
    "or JSON; it exports the links to a GB18030 text file, optionally encrypted\n"
    "with a password, and decrypts such files. MIT licence.")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME bt2magnet-gui)
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION net)
# Qt's Chinese dialogs and the Song face the windows are drawn in; an input method for typing
# Chinese passwords.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-arphic-uming")
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "fcitx5-frontend-qt6")
string(CONCAT CPACK_COMPONENT_GUI_DESCRIPTION
    "turn .torrent files into magnet links (desktop program)\n"
    "翎川BT转磁力链接工具: a Chinese desktop program that turns one .torrent file,\n"
    "every .torrent file below a folder, or the files and folders dropped on its\n"
    "window into magnet links, copies or exports them (optionally named and\n"
    "encrypted) and decrypts exported files. MIT licence.")

include(CPack)
