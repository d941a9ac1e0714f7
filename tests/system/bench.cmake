# Benchmarks: built with the tests, run by hand (scripts/bench), never timed as tests.
add_library(maro_bench_support STATIC bench_support.cpp)
target_include_directories(maro_bench_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(maro_bench_support PUBLIC maro_rig Qt6::Core)

add_executable(bench_network bench_network.cpp)
target_link_libraries(bench_network PRIVATE maro_rig maro_bench_support)
target_compile_definitions(bench_network PRIVATE NETSH_PATH="$<TARGET_FILE:netsh>")
add_dependencies(bench_network netsh)

# A benchmark of the window: the program's own code in a rig, with the netsh just built beside
# it. BARE_WINDOW: it also starts bench_bare_window as its yardstick.
function(maro_add_window_bench name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "BARE_WINDOW" "" "")
    add_executable(${name} ${name}.cpp)
    target_link_libraries(${name} PRIVATE maro_rig maro_bench_support maro_app netconfig
                          Qt6::Widgets)
    target_compile_definitions(${name} PRIVATE NETSH_DIR="$<TARGET_FILE_DIR:netsh>")
    add_dependencies(${name} netsh maro_app_images)
    if(arg_BARE_WINDOW)
        target_compile_definitions(${name} PRIVATE
                                   BARE_WINDOW_PATH="$<TARGET_FILE:bench_bare_window>")
        add_dependencies(${name} bench_bare_window)
    endif()
endfunction()

add_executable(bench_bare_window bench_bare_window.cpp)
target_link_libraries(bench_bare_window PRIVATE maro_bench_support Qt6::Widgets)

# Start-up: bench_startup starts itself as the configurator (bench_startup --configurator, the
# program's own start-up path) and bench_bare_window as the yardstick, so it needs the netsh and
# the images beside it as the installed program has them.
maro_add_window_bench(bench_startup BARE_WINDOW)

maro_add_window_bench(bench_refresh)

# Connect to AP with the access point moved within the subnet, against the report without a
# search of the link.
maro_add_window_bench(bench_ap_search)

# Idle: bench_idle starts itself as the configurator (bench_idle --configurator) and
# bench_bare_window --idle as the yardstick.
maro_add_window_bench(bench_idle BARE_WINDOW)
