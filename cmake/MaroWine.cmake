# The Windows build's tests run under Wine: CTest starts every test executable through
# wine-run, which this file writes into the build tree with the prefix and DLL folders baked in.
find_program(MARO_WINE NAMES wine REQUIRED)
find_program(MARO_WINESERVER NAMES wineserver REQUIRED)
set(MARO_WINE_PREFIX "$ENV{MARO_WINE_PREFIX}" CACHE PATH "The Wine prefix the tests run in")
if(NOT MARO_WINE_PREFIX)
    message(FATAL_ERROR "MARO_WINE_PREFIX is not set: scripts/check-windows prepares one")
endif()

# Qt's DLLs, and mingw's runtime (libstdc++, libgcc_s, winpthread) that Qt and the tests link.
include(${CMAKE_CURRENT_LIST_DIR}/MaroMingwRuntime.cmake)
get_filename_component(MARO_QT_DLL_DIR "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" ABSOLUTE)
set(MARO_WINDOWS_DLL_DIRS ${MARO_QT_DLL_DIR})
foreach(dll IN LISTS MARO_MINGW_RUNTIME_DLLS)
    get_filename_component(folder "${dll}" DIRECTORY)
    list(APPEND MARO_WINDOWS_DLL_DIRS ${folder})
endforeach()
list(REMOVE_DUPLICATES MARO_WINDOWS_DLL_DIRS)

# The Windows package, unpacked and started in a Wine prefix of its own, with Qt and mingw's
# runtime hidden from it; on a display of its own, as it finds the window by its title, which the
# windows of the other tests that run the program have too.
get_filename_component(qt_prefix "${QT6_INSTALL_PREFIX}" ABSOLUTE)
set(mingw_dirs ${MARO_WINDOWS_DLL_DIRS})
list(REMOVE_ITEM mingw_dirs ${MARO_QT_DLL_DIR})
find_program(MARO_XVFB_RUN xvfb-run REQUIRED)
add_test(NAME package_test
         COMMAND ${MARO_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                 bash ${PROJECT_SOURCE_DIR}/tests/wine/package_test.sh ${CMAKE_BINARY_DIR}
                 ${PROJECT_VERSION} ${qt_prefix} ${mingw_dirs})
set_tests_properties(package_test PROPERTIES LABELS system SKIP_RETURN_CODE 77 TIMEOUT 180)

list(TRANSFORM MARO_WINDOWS_DLL_DIRS PREPEND "Z:")
list(JOIN MARO_WINDOWS_DLL_DIRS "\\;" MARO_WINEPATH)

configure_file(${PROJECT_SOURCE_DIR}/tests/wine/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
               GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# The gui tests draw with the windows platform and its windowsvista style, as users see it.
# Wine's GDI font engine leaves a QLineEdit's text undrawn (a Wine defect, not ours), so the tests
# ask for Qt's FreeType engine.
set(MARO_GUI_TEST_PLATFORM "windows:fontengine=freetype")
