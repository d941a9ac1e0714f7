# The Windows package: one folder that runs on a Windows machine without Qt, and its zip. Qt
# finds its plugins in the platforms, styles and imageformats folders beside the executable (it
# always searches the application's directory), so the folder needs no qt.conf.

# The program's icon and version, as Explorer shows them, and its application manifest.
get_target_property(MARO_EXECUTABLE_BASE_NAME maro-ap-configurator OUTPUT_NAME)
set(MARO_EXECUTABLE_NAME ${MARO_EXECUTABLE_BASE_NAME}${CMAKE_EXECUTABLE_SUFFIX})
set(MARO_ICON_FILE ${PROJECT_SOURCE_DIR}/resources/maro.ico)
set(MARO_MANIFEST_NAME "Lumivar.${MARO_EXECUTABLE_BASE_NAME}")
set(MARO_MANIFEST_FILE ${generated}/maro-ap-configurator.manifest)
configure_file(packaging/maro-ap-configurator.manifest.in ${MARO_MANIFEST_FILE} @ONLY)
configure_file(packaging/maro-ap-configurator.rc.in ${generated}/maro-ap-configurator.rc @ONLY)
target_sources(maro-ap-configurator PRIVATE ${generated}/maro-ap-configurator.rc)
set_source_files_properties(${generated}/maro-ap-configurator.rc
                            TARGET_DIRECTORY maro-ap-configurator
                            PROPERTIES OBJECT_DEPENDS "${MARO_ICON_FILE};${MARO_MANIFEST_FILE}")
# The resource file carries the manifest; MSVC's linker would add one of its own beside it.
if(MSVC)
    target_link_options(maro-ap-configurator PRIVATE /MANIFEST:NO)
endif()

# Qt's libraries and the plugins the window uses: the windows platform, the windowsvista style,
# and the ico reader that makes maro.ico the window's icon (PNG, the logo's format, is built
# into Qt Gui).
set(qt_libraries Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
set(qt_plugins platforms=Qt6::QWindowsIntegrationPlugin styles=Qt6::QWindowsVistaStylePlugin
               imageformats=Qt6::QICOPlugin)
install(IMPORTED_RUNTIME_ARTIFACTS ${qt_libraries} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(installed_libraries)
foreach(library IN LISTS qt_libraries)
    list(APPEND installed_libraries ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${library}>)
endforeach()
foreach(entry IN LISTS qt_plugins)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 folder)
    list(GET entry 1 plugin)
    install(IMPORTED_RUNTIME_ARTIFACTS ${plugin}
            LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR}/${folder})
    list(APPEND installed_libraries ${CMAKE_INSTALL_BINDIR}/${folder}/$<TARGET_FILE_NAME:${plugin}>)
endforeach()

# The compiler's runtime, which the program and Qt link.
if(MINGW)
    include(${CMAKE_CURRENT_LIST_DIR}/MaroMingwRuntime.cmake)
    install(PROGRAMS ${MARO_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
    foreach(dll IN LISTS MARO_MINGW_RUNTIME_DLLS)
        get_filename_component(name "${dll}" NAME)
        list(APPEND installed_libraries ${CMAKE_INSTALL_BINDIR}/${name})
    endforeach()
elseif(MSVC)
    set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
    include(InstallRequiredSystemLibraries)
endif()

# `cmake --install --strip` and CPack strip the program only, as a target of this project; the
# copied libraries carry their symbol tables too, which more than double the folder.
if(CMAKE_STRIP)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(library IN ITEMS ${installed_libraries})
                execute_process(COMMAND \"${CMAKE_STRIP}\"
                                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${library}\"
                                COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME LICENSE.txt)

# The licences of what the folder carries besides the program, in licenses/. Made on Debian
# with mingw-w64, Qt's is the copyright file Debian ships with its Qt, whose qt6-base source
# the libraries here were built from (scripts/windows-toolchain); it also covers the libraries
# Qt bundles (zlib, libpng, FreeType, HarfBuzz, PCRE2, ...). mingw-w64's runtime DLLs come with
# the copyright files of the Debian packages they are taken from. Those files name licence
# texts by their Debian paths, which a Windows machine lacks, so each text they name comes along.
set(qt_copyright /usr/share/doc/libqt6core6/copyright)
if(MINGW AND EXISTS ${qt_copyright})
    include(${CMAKE_CURRENT_LIST_DIR}/MaroDebianNotices.cmake)
else()
    message(WARNING "the Windows package gets no licences of Qt and the compiler's runtime here: "
                    "add those of your Qt installation to its licenses folder")
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
# strip stamps each program and library it writes with the time, unless SOURCE_DATE_EPOCH gives
# one. CPack runs this before each package's installation, so the zip and the MSI carry the
# very same files.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(source_date $ENV{SOURCE_DATE_EPOCH})
else()
    string(TIMESTAMP source_date "%s" UTC)
endif()
file(WRITE ${generated}/source-date.cmake "set(ENV{SOURCE_DATE_EPOCH} ${source_date})\n")
set(CPACK_INSTALL_SCRIPTS ${generated}/source-date.cmake)

# Authenticode signatures, SHA-256, on the program and the MSI, made with osslsigncode when the
# build names a certificate: MARO_SIGN_CERT in PEM with its key MARO_SIGN_KEY, or a PKCS#12 file
# alone, and MARO_SIGN_TIMESTAMP_URL for a time stamp (packaging/sign.sh). A first configure
# takes them from the environment's variables of those names. The key's password is never a
# setting of the build: sign.sh reads MARO_SIGN_PASSWORD from the environment the packages are
# made in.
set(MARO_SIGN_CERT "$ENV{MARO_SIGN_CERT}" CACHE FILEPATH
    "The code-signing certificate, PEM (with MARO_SIGN_KEY) or PKCS#12; empty: no signatures")
set(MARO_SIGN_KEY "$ENV{MARO_SIGN_KEY}" CACHE FILEPATH
    "The PEM private key of MARO_SIGN_CERT; empty when that is a PKCS#12 file")
set(MARO_SIGN_TIMESTAMP_URL "$ENV{MARO_SIGN_TIMESTAMP_URL}" CACHE STRING
    "The RFC 3161 time-stamping service that countersigns; empty: no time stamp")
find_program(MARO_OSSLSIGNCODE osslsigncode)
if(MARO_SIGN_CERT)
    if(NOT MARO_OSSLSIGNCODE)
        message(FATAL_ERROR "MARO_SIGN_CERT is set, but osslsigncode is not found")
    endif()
    message(STATUS "Signing ${MARO_EXECUTABLE_NAME} and the MSI with ${MARO_SIGN_CERT}")
else()
    message(STATUS "No MARO_SIGN_CERT: ${MARO_EXECUTABLE_NAME} and the MSI are not signed")
endif()
set(CPACK_MARO_SIGN_CERT ${MARO_SIGN_CERT})
set(CPACK_MARO_SIGN_KEY ${MARO_SIGN_KEY})
set(CPACK_MARO_SIGN_TIMESTAMP_URL ${MARO_SIGN_TIMESTAMP_URL})
set(CPACK_MARO_OSSLSIGNCODE ${MARO_OSSLSIGNCODE})
set(CPACK_MARO_SIGN_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/sign.sh)
set(CPACK_MARO_SIGN_DESCRIPTION ${PROJECT_DESCRIPTION})
set(CPACK_MARO_SIGN_PROGRAM ${MARO_EXECUTABLE_NAME})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/MaroSignProgram.cmake)

# Beside the zip, an MSI for administrators, built with Debian's wixl (cmake/MaroMsi.cmake):
# MSI is what their deployment tools install silently, and Windows Installer itself keeps the
# installed-apps entry, the upgrade code and the removal, which an NSIS installer would have to
# script by hand.
find_program(MARO_WIXL wixl)
find_program(MARO_WIXL_HEAT wixl-heat)
if(MARO_WIXL AND MARO_WIXL_HEAT)
    list(APPEND CPACK_GENERATOR External)
    set(CPACK_EXTERNAL_ENABLE_STAGING ON)
    set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/MaroMsi.cmake)
    set(CPACK_MARO_WIXL ${MARO_WIXL})
    set(CPACK_MARO_WIXL_HEAT ${MARO_WIXL_HEAT})
    set(CPACK_MARO_MSI_SOURCE ${PROJECT_SOURCE_DIR}/packaging/maro-ap-configurator.wxs)
    # Never to change: every version carries it, so each replaces the one before.
    set(CPACK_MARO_MSI_UPGRADE_CODE B2D086CF-4752-403D-BADF-21C1BD670E13)
    set(CPACK_MARO_MSI_PRODUCT_NAME ${PROJECT_DESCRIPTION})
    set(CPACK_MARO_MSI_MANUFACTURER ${MARO_COMPANY})
    set(CPACK_MARO_MSI_FOLDER "Maro AP Configurator")
    set(CPACK_MARO_MSI_PROGRAM ${MARO_EXECUTABLE_NAME})
else()
    message(STATUS "wixl not found: the package target makes the zip only")
endif()
