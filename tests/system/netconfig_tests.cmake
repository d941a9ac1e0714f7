maro_add_test(NAME netconfig_system_test LABEL system SOURCES netconfig_system_test.cpp
              LIBRARIES maro_rig netconfig)
target_compile_definitions(netconfig_system_test PRIVATE NETSH_DIR="$<TARGET_FILE_DIR:netsh>")
add_dependencies(netconfig_system_test netsh)
