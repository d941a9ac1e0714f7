# The Windows package's licenses/ folder when it is made on Debian with mingw-w64 (see
# MaroWindowsPackage.cmake): qt_copyright, the copyright files of the packages that hold
# MARO_MINGW_RUNTIME_DLLS, every licence text those name, and a README that says what covers
# what and where Qt's source is.
set(notices_dir ${CMAKE_INSTALL_BINDIR}/licenses)
install(FILES ${qt_copyright} DESTINATION ${notices_dir} RENAME Qt.txt)
set(notices ${qt_copyright})
set(runtime_packages)
foreach(dll IN LISTS MARO_MINGW_RUNTIME_DLLS)
    execute_process(COMMAND dpkg-query --search ${dll} OUTPUT_VARIABLE owner
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE ":.*" "" owner "${owner}")
    list(APPEND runtime_packages ${owner})
endforeach()
list(REMOVE_DUPLICATES runtime_packages)
set(MARO_RUNTIME_NOTICES)
foreach(package IN LISTS runtime_packages)
    install(FILES /usr/share/doc/${package}/copyright DESTINATION ${notices_dir}
            RENAME ${package}.txt)
    list(APPEND notices /usr/share/doc/${package}/copyright)
    string(APPEND MARO_RUNTIME_NOTICES "  ${package}.txt\n")
endforeach()

set(licence_texts)
foreach(notice IN LISTS notices)
    file(STRINGS ${notice} lines REGEX "/usr/share/common-licenses/")
    string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+-]" named
                          "${lines}")
    list(APPEND licence_texts ${named})
endforeach()
list(REMOVE_DUPLICATES licence_texts)
foreach(text IN LISTS licence_texts)
    file(REAL_PATH ${text} resolved)
    get_filename_component(name ${text} NAME)
    install(FILES ${resolved} DESTINATION ${notices_dir} RENAME ${name}.txt)
endforeach()

execute_process(COMMAND dpkg-query --show --showformat=\${Version} libqt6core6
                OUTPUT_VARIABLE MARO_QT_DEBIAN_VERSION COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/licenses-README.txt.in
               ${generated}/licenses-README.txt @ONLY)
install(FILES ${generated}/licenses-README.txt DESTINATION ${notices_dir} RENAME README.txt)
