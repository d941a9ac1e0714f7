# maro_add_test(NAME name LABEL unit|gui|system SOURCES ... [LIBRARIES ...] [OWN_MAIN])
# One GoogleTest executable, registered with CTest as one test carrying its tier label.
# OWN_MAIN: the sources bring their own main() (for example one that creates a QApplication).
function(maro_add_test)
    cmake_parse_arguments(T "OWN_MAIN" "NAME;LABEL" "SOURCES;LIBRARIES;ENVIRONMENT" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBRARIES} GTest::gtest GTest::gmock)
    if(NOT T_OWN_MAIN)
        target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
    endif()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
    set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL})
    if(T_ENVIRONMENT)
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    endif()
endfunction()

# maro_add_win32_check(NAME name SOURCES ...)
# Compile-checks Win32-only sources that need no Qt header with mingw-w64.
find_program(MARO_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
function(maro_add_win32_check)
    cmake_parse_arguments(W "" "NAME" "SOURCES" ${ARGN})
    if(NOT MARO_MINGW_CXX)
        message(WARNING "mingw-w64 not found: ${W_NAME} cannot run")
    endif()
    list(TRANSFORM W_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    add_test(NAME ${W_NAME}
             COMMAND ${MARO_MINGW_CXX} -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only
                     -I${CMAKE_CURRENT_SOURCE_DIR} ${W_SOURCES})
    set_tests_properties(${W_NAME} PROPERTIES LABELS unit)
endfunction()
