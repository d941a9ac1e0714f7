# The end-to-end test needs a real display for the browser path (xdg-open), so it runs under
# Xvfb; the offscreen platform cannot open URLs.
add_executable(e2e_test e2e_test.cpp)
target_link_libraries(e2e_test PRIVATE maro_rig e2e_flow)
target_compile_definitions(e2e_test PRIVATE NETSH_DIR="$<TARGET_FILE_DIR:netsh>")
add_dependencies(e2e_test netsh)
add_test(NAME e2e_test COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:e2e_test>
                               --gtest_color=no)
set_tests_properties(e2e_test PROPERTIES LABELS system TIMEOUT 300)
