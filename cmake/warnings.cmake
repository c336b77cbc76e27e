# The warning set every target of ours compiles with; BT2MAGNET_WERROR (on in CI) turns the
# warnings into errors.
option(BT2MAGNET_WERROR "Treat compiler warnings as errors" OFF)

function(bt2magnet_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
  if(BT2MAGNET_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A static library of ours: its sources, its public include folder, its warnings.
function(bt2magnet_library target)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  bt2magnet_warnings(${target})
endfunction()
