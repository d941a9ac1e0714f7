# The platform the gui tests draw the real window on: offscreen, without a display. The
# Windows build under Wine draws on Qt's windows platform instead (cmake/MaroWine.cmake).
set(MARO_GUI_TEST_PLATFORM offscreen)

# maro_test_code(target ...)
# The tests' own code is compiled without the optimiser, whatever the build type: it is most of
# what a build compiles, and three times as fast to compile so; no test measures its speed. The
# code under test, in the libraries the tests link, keeps the build type's flags.
function(maro_test_code)
    foreach(target IN LISTS ARGN)
        target_compile_options(${target} PRIVATE -O0)
    endforeach()
endfunction()

# maro_add_test(NAME name LABEL unit|gui|system SOURCES ... [LIBRARIES ...] [ENVIRONMENT ...]
#               [TIMEOUT seconds] [SHARDS n] [OWN_MAIN])
# One GoogleTest executable, registered with CTest carrying its tier label: as one test, or with
# SHARDS as n tests name_1 ... name_n that each run every n-th case, so that CTest runs the
# parts of a long one side by side. OWN_MAIN: the sources bring their own main() (for example
# one that creates a QApplication).
function(maro_add_test)
    cmake_parse_arguments(T "OWN_MAIN" "NAME;LABEL;TIMEOUT;SHARDS" "SOURCES;LIBRARIES;ENVIRONMENT"
                          ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    maro_test_code(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBRARIES} GTest::gtest GTest::gmock)
    if(NOT T_OWN_MAIN)
        target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
    endif()
    if(NOT T_SHARDS)
        add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
        if(T_ENVIRONMENT)
            set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
        endif()
        set(tests ${T_NAME})
    else()
        set(tests)
        foreach(shard RANGE 1 ${T_SHARDS})
            math(EXPR index "${shard} - 1")
            set(environment GTEST_TOTAL_SHARDS=${T_SHARDS} GTEST_SHARD_INDEX=${index} ${T_ENVIRONMENT})
            add_test(NAME ${T_NAME}_${shard} COMMAND ${T_NAME} --gtest_color=no)
            set_tests_properties(${T_NAME}_${shard} PROPERTIES ENVIRONMENT "${environment}")
            list(APPEND tests ${T_NAME}_${shard})
        endforeach()
    endif()
    set_tests_properties(${tests} PROPERTIES LABELS ${T_LABEL})
    if(T_TIMEOUT)
        set_tests_properties(${tests} PROPERTIES TIMEOUT ${T_TIMEOUT})
    endif()
endfunction()

# maro_add_win32_check(NAME name SOURCES ... [QT_MODULES Core ...])
# Compile-checks Win32-only sources with mingw-w64. QT_MODULES names the Qt modules a source
# includes: Qt's headers pick their platform from the compiler, so the Linux copies show mingw
# their Windows declarations; as system headers they are not held to our warnings.
find_program(MARO_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
function(maro_add_win32_check)
    cmake_parse_arguments(W "" "NAME" "SOURCES;QT_MODULES" ${ARGN})
    if(NOT MARO_MINGW_CXX)
        message(WARNING "mingw-w64 not found: ${W_NAME} cannot run")
    endif()
    set(includes -I${CMAKE_CURRENT_SOURCE_DIR})
    if(W_QT_MODULES)
        set(qt_headers ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS})
        list(APPEND includes -isystem ${qt_headers})
        foreach(module IN LISTS W_QT_MODULES)
            list(APPEND includes -isystem ${qt_headers}/Qt${module})
        endforeach()
        list(APPEND includes -I${PROJECT_SOURCE_DIR}/hostshell)
    endif()
    list(TRANSFORM W_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    add_test(NAME ${W_NAME}
             COMMAND ${MARO_MINGW_CXX} -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only
                     ${includes} ${W_SOURCES})
    set_tests_properties(${W_NAME} PROPERTIES LABELS unit)
endfunction()
