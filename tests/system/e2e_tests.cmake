# The end-to-end test needs a real display for the browser path (xdg-open), so it runs under
# Xvfb; the offscreen platform cannot open URLs.
add_executable(e2e_test e2e_test.cpp)
maro_test_code(e2e_test)
target_link_libraries(e2e_test PRIVATE maro_rig e2e_flow)
target_compile_definitions(e2e_test PRIVATE NETSH_DIR="$<TARGET_FILE_DIR:netsh>")
add_dependencies(e2e_test netsh)
# It has a session bus of its own, as a desktop session has: the window's platform looks for
# one, and libdbus keeps what it allocated for a connection that found none.
add_test(NAME e2e_test COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session --
                               $<TARGET_FILE:e2e_test> --gtest_color=no)
# xvfb-run -a picks the first free display by looking: two at once can pick the same. The job
# beside NetworkManager without DHCP waits for NM's first attempt to fail (some 30 s) first.
set_tests_properties(e2e_test PROPERTIES LABELS system TIMEOUT 420 RESOURCE_LOCK xvfb-run)
