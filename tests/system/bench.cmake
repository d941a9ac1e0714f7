# Benchmarks: built with the tests, run by hand (scripts/bench), never timed as tests.
add_executable(bench_network bench_network.cpp)
target_link_libraries(bench_network PRIVATE maro_rig netconfig Qt6::Core)
target_compile_definitions(bench_network PRIVATE NETSH_PATH="$<TARGET_FILE:netsh>"
                                                 NETSH_DIR="$<TARGET_FILE_DIR:netsh>")
