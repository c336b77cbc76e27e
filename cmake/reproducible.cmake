# Two builds of one commit give the same bytes, whatever folder or day they are made in.
#
# SOURCE_DATE_EPOCH is the one time every date of the build derives from: the packager's when it is
# in the environment, else the time of the last commit, else (a source tarball outside git) the
# date of the top-level CMakeLists.txt, which an unpacked tarball keeps. It is set in CMake's own
# environment, so string(TIMESTAMP) and the commands run at configure time take it (the
# metainfo's release date, the man pages' and the changelog's dates), and handed to CPack, which
# dates every file in the packages by it (packaging.cmake). BT2MAGNET_SOURCE_DATE_EPOCH holds it.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(BT2MAGNET_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
  set(epoch_origin "the environment")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(
      COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE git_top
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_dir)
  if(git_top)
    file(REAL_PATH "${git_top}" git_top)
  endif()
  if(git_top STREQUAL source_dir)
    execute_process(
      COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE BT2MAGNET_SOURCE_DATE_EPOCH
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(epoch_origin "the last commit")
    # A new commit configures again, so that the dates follow it.
    execute_process(
      COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-path logs/HEAD
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE git_head_log
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(EXISTS ${git_head_log})
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_head_log})
    endif()
  else()
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt BT2MAGNET_SOURCE_DATE_EPOCH "%s" UTC)
    set(epoch_origin "the date of CMakeLists.txt")
  endif()
endif()
if(NOT BT2MAGNET_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a count of seconds: '${BT2MAGNET_SOURCE_DATE_EPOCH}'")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${BT2MAGNET_SOURCE_DATE_EPOCH})
string(TIMESTAMP bt2magnet_source_date "%Y-%m-%d %H:%M:%S UTC" UTC)
message(STATUS "SOURCE_DATE_EPOCH: ${BT2MAGNET_SOURCE_DATE_EPOCH} (${bt2magnet_source_date}, from ${epoch_origin})")

# No build path in the programs: the source folder becomes "." and the build folder "./build" (the
# presets' own) in the debug info and in __FILE__. The compilers look the maps up in different
# orders (gcc takes the last match, clang the longest), so with the build folder inside the source
# folder both find the build folder's map first.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=./build)

# rcc stamps each resource with its file's date, which is the date of the checkout; without those
# stamps (format 1) the resources depend on the files' contents only.
set(CMAKE_AUTORCC_OPTIONS --format-version 1)
