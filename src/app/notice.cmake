# The start-up notice fetch (libcurl, no Qt): a library of its own, so that its tests and
# fuzzing need no window toolkit. Included by the top-level CMakeLists.txt with or without the
# desktop program.
find_package(CURL REQUIRED)

file(GLOB notice_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/notice_*.cpp)
add_library(bt2magnet_notice STATIC ${notice_sources})
target_include_directories(bt2magnet_notice PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(bt2magnet_notice PUBLIC CURL::libcurl)
set(BT2MAGNET_NOTICE_HOST "notice.bt2magnet.example" CACHE STRING
    "host[:port] of the start-up notice server; the environment variable of the same name overrides it")
target_compile_definitions(bt2magnet_notice PRIVATE BT2MAGNET_NOTICE_HOST="${BT2MAGNET_NOTICE_HOST}")
