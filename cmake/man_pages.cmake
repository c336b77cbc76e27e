# The man pages, written by hand beside the programs whose --help they follow (a test keeps the
# options and exit statuses of the two alike), filled in with the version and date and compressed
# as Debian wants them. Included by cmake/packaging.cmake.

# The date in the pages' title line: the day SOURCE_DATE_EPOCH names when it is set, so that two
# builds of one commit give the same pages.
string(TIMESTAMP MAN_PAGE_DATE "%Y-%m-%d" UTC)

# bt2magnet_man_page(SOURCE COMPONENT) puts SOURCE (NAME.1.in) into section 1 of COMPONENT.
function(bt2magnet_man_page source component)
  get_filename_component(page ${source} NAME_WLE)
  set(filled ${CMAKE_BINARY_DIR}/man/${page})
  configure_file(${source} ${filled} @ONLY)
  add_custom_command(
    OUTPUT ${filled}.gz
    COMMAND gzip -9nc ${filled} > ${filled}.gz
    DEPENDS ${filled}
    COMMENT "Compressing the man page ${page}")
  add_custom_target(man_page_${component} ALL DEPENDS ${filled}.gz)
  install(FILES ${filled}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

bt2magnet_man_page(${PROJECT_SOURCE_DIR}/src/cli/bt2magnet.1.in cli)
if(BT2MAGNET_GUI)
  bt2magnet_man_page(${PROJECT_SOURCE_DIR}/src/app/bt2magnet-gui.1.in gui)
endif()
