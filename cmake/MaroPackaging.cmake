# Installing and the Debian package. The window's own install rules (program and images) sit
# beside it in app/; this adds what Linux expects around it.
include(GNUInstallDirs)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    install(FILES packaging/maro-ap-configurator.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES resources/maro-ap-configurator.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
    # The action the elevated relaunch uses, naming the program where it is being installed:
    # written at install time, so `cmake --install --prefix` and the package both get it right.
    # polkit reads actions from /usr/share only, so it takes effect for a /usr installation.
    install(CODE "
        set(MARO_INSTALLED_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/maro-ap-configurator\")
        configure_file(\"${PROJECT_SOURCE_DIR}/packaging/com.maro.apconfigurator.policy.in\"
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/polkit-1/actions/com.maro.apconfigurator.policy\"
            @ONLY)")
endif()

set(CPACK_PACKAGE_NAME maro-ap-configurator)
set(CPACK_PACKAGE_VENDOR "Maro")
set(CPACK_PACKAGE_CONTACT "Maro developers <dev@maro.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Prepares a PC for a wireless access point and opens its web page")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_amd64")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Run-time helpers the program starts: DHCP client, elevation, the browser launcher; and
# libsystemd, which netsh loads itself where a system bus runs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "udhcpc, pkexec, xdg-utils, qt6-qpa-plugins, libsystemd0")
include(CPack)
