# Benchmarks: built with the tests, run by hand (scripts/bench), never timed as tests.
add_library(maro_bench_support STATIC bench_support.cpp)
target_include_directories(maro_bench_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(maro_bench_support PUBLIC maro_rig Qt6::Core)

add_executable(bench_network bench_network.cpp)
target_link_libraries(bench_network PRIVATE maro_rig maro_bench_support)
target_compile_definitions(bench_network PRIVATE NETSH_PATH="$<TARGET_FILE:netsh>")
add_dependencies(bench_network netsh)

# Start-up: bench_startup starts itself as the configurator (bench_startup --configurator, the
# program's own start-up path) and bench_bare_window as the yardstick, so it needs the netsh and
# the images beside it as the installed program has them.
add_executable(bench_bare_window bench_bare_window.cpp)
target_link_libraries(bench_bare_window PRIVATE maro_bench_support Qt6::Widgets)

add_executable(bench_startup bench_startup.cpp)
target_link_libraries(bench_startup PRIVATE maro_rig maro_bench_support maro_app netconfig Qt6::Widgets)
target_compile_definitions(bench_startup PRIVATE
    NETSH_DIR="$<TARGET_FILE_DIR:netsh>"
    BARE_WINDOW_PATH="$<TARGET_FILE:bench_bare_window>")
add_dependencies(bench_startup netsh bench_bare_window maro_app_images)

add_executable(bench_refresh bench_refresh.cpp)
target_link_libraries(bench_refresh PRIVATE maro_rig maro_bench_support maro_app netconfig Qt6::Widgets)
target_compile_definitions(bench_refresh PRIVATE NETSH_DIR="$<TARGET_FILE_DIR:netsh>")
add_dependencies(bench_refresh netsh maro_app_images)

# Connect to AP with the access point moved within the subnet, against the report without a
# search of the link.
add_executable(bench_ap_search bench_ap_search.cpp)
target_link_libraries(bench_ap_search PRIVATE maro_rig maro_bench_support maro_app netconfig Qt6::Widgets)
target_compile_definitions(bench_ap_search PRIVATE NETSH_DIR="$<TARGET_FILE_DIR:netsh>")
add_dependencies(bench_ap_search netsh maro_app_images)

# Idle: bench_idle starts itself as the configurator (bench_idle --configurator) and
# bench_bare_window --idle as the yardstick.
add_executable(bench_idle bench_idle.cpp)
target_link_libraries(bench_idle PRIVATE maro_rig maro_bench_support maro_app netconfig Qt6::Widgets)
target_compile_definitions(bench_idle PRIVATE
    NETSH_DIR="$<TARGET_FILE_DIR:netsh>"
    BARE_WINDOW_PATH="$<TARGET_FILE:bench_bare_window>")
add_dependencies(bench_idle netsh bench_bare_window maro_app_images)
