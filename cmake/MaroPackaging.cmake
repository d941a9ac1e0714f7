# Installing and the Debian package. The window's own install rules (program and images) sit
# beside it in app/, netsh's in linux/netsh/; this adds what Linux expects around them.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME maro-ap-configurator)
set(CPACK_PACKAGE_VENDOR "Maro")
set(CPACK_PACKAGE_CONTACT "Maro developers <dev@maro.invalid>")
# The developer, as Windows' version resource and installer and the AppStream metadata name it.
set(MARO_COMPANY "Lumivar by Dravona")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Prepares a PC for a wireless access point and opens its web page")
# Read here rather than named as CPACK_PACKAGE_DESCRIPTION_FILE, which CPack escapes for XML.
file(READ ${PROJECT_SOURCE_DIR}/packaging/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
# The first packaging of this upstream version; packaging/changelog must begin with it.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Run-time helpers the program starts: DHCP client, elevation, the browser launcher; and
# libsystemd, which netsh loads itself where a system bus runs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "udhcpc, pkexec, xdg-utils, qt6-qpa-plugins, libsystemd0")
# As Debian ships programs: stripped, with their debugging symbols in a -dbgsym package of
# their own under /usr/lib/debug/.build-id, where gdb looks for them.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/repair-dbgsym.cmake)
# Named, so the symbols package shows it comes from the same source as the program's, whose
# documentation directory it links to.
set(CPACK_DEBIAN_PACKAGE_SOURCE ${CPACK_PACKAGE_NAME})

# The copyright holder and the terms, as LICENSE states them, for what each package says of them.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE has no \"Copyright (c) ...\" line followed by its terms")
endif()
set(MARO_COPYRIGHT "${CMAKE_MATCH_1}")
set(MARO_LICENCE_TERMS "${CMAKE_MATCH_2}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
set(generated ${CMAKE_BINARY_DIR}/packaging)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(MARO_DOC_DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

    install(FILES packaging/maro-ap-configurator.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES resources/maro-ap-configurator.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
    include(${CMAKE_CURRENT_LIST_DIR}/MaroAppStream.cmake)
    # The action the elevated relaunch uses, naming the program where it is being installed:
    # written at install time, so `cmake --install --prefix` and the package both get it right.
    # polkit reads actions from /usr/share only, so it takes effect for a /usr installation.
    install(CODE "
        set(MARO_INSTALLED_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/maro-ap-configurator\")
        configure_file(\"${PROJECT_SOURCE_DIR}/packaging/com.maro.apconfigurator.policy.in\"
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/polkit-1/actions/com.maro.apconfigurator.policy\"
            @ONLY)")

    # Debian's machine-readable copyright file, with the holder and the licence text of LICENSE,
    # so the two never differ. Blank lines of the text become " ." lines, as the format asks.
    string(REPLACE "\n\n" "\n.\n" MARO_LICENCE_TEXT "${MARO_LICENCE_TERMS}")
    string(REPLACE "\n" "\n " MARO_LICENCE_TEXT " ${MARO_LICENCE_TEXT}")
    configure_file(packaging/copyright.in ${generated}/copyright @ONLY)

    # A package's changelog is the history of the package, so its newest entry must be the
    # version being built.
    set(debian_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
    file(STRINGS packaging/changelog newest LIMIT_COUNT 1)
    if(NOT newest MATCHES "^${CPACK_PACKAGE_NAME} \\(${debian_version}\\) ")
        message(FATAL_ERROR "packaging/changelog does not begin with version ${debian_version}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/packaging/changelog)

    # Manual pages and the changelog are installed compressed as Debian's tools do: gzip at its
    # best, without the name and time stamp that would make two builds differ.
    find_program(MARO_GZIP gzip REQUIRED)
    configure_file(packaging/maro-ap-configurator.1.in ${generated}/man1/maro-ap-configurator.1
                   @ONLY)
    configure_file(packaging/maro-ap-configurator-netsh.8.in
                   ${generated}/man8/maro-ap-configurator-netsh.8 @ONLY)
    configure_file(packaging/changelog ${generated}/doc/changelog.Debian COPYONLY)
    set(compressed)
    foreach(file IN ITEMS man1/maro-ap-configurator.1 man8/maro-ap-configurator-netsh.8
                          doc/changelog.Debian)
        add_custom_command(OUTPUT ${generated}/${file}.gz
                           COMMAND ${MARO_GZIP} -9nkf ${generated}/${file}
                           DEPENDS ${generated}/${file}
                           COMMENT "Compressing ${file}")
        list(APPEND compressed ${generated}/${file}.gz)
    endforeach()
    add_custom_target(maro_package_documents ALL DEPENDS ${compressed})

    install(FILES ${generated}/man1/maro-ap-configurator.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${generated}/man8/maro-ap-configurator-netsh.8.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
    install(FILES ${generated}/copyright ${generated}/doc/changelog.Debian.gz
            DESTINATION ${MARO_DOC_DESTINATION})
    # The programs go without the compilers' notes in .comment, as Debian strips its own; the
    # debugging symbols keep what a debugger reads.
    install(CODE "
        foreach(program ${CMAKE_INSTALL_BINDIR}/maro-ap-configurator
                        ${MARO_NETSH_DESTINATION}/netsh ${MARO_NETSH_DESTINATION}/netsh-dhcp-event)
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\"
                            COMMAND_ERROR_IS_FATAL ANY)
        endforeach()")
    install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            RENAME ${CPACK_PACKAGE_NAME})
elseif(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/MaroWindowsPackage.cmake)
endif()

include(CPack)
