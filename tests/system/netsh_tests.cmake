maro_add_test(NAME netsh_system_test LABEL system TIMEOUT 300 SHARDS 4
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/netsh_system_test.cpp LIBRARIES maro_rig)
target_compile_definitions(netsh_system_test PRIVATE NETSH_PATH="$<TARGET_FILE:netsh>")
add_dependencies(netsh_system_test netsh)

# The same beside a real NetworkManager; its cases wait out what NM does (a 60 s one among them,
# and one that waits for NM's four attempts to give up, some 130 s).
maro_add_test(NAME netsh_nm_system_test LABEL system TIMEOUT 600 SHARDS 8
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/netsh_nm_system_test.cpp LIBRARIES maro_rig)
target_compile_definitions(netsh_nm_system_test PRIVATE NETSH_PATH="$<TARGET_FILE:netsh>")
add_dependencies(netsh_nm_system_test netsh)
