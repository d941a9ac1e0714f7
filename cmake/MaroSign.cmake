# How CPack signs a file of the Windows package, when the build names a certificate
# (cmake/MaroWindowsPackage.cmake): packaging/sign.sh with the build's settings. The key's
# password stays in the environment cpack runs in, where sign.sh reads it.
function(maro_sign file)
    if(NOT CPACK_MARO_SIGN_CERT)
        return()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env
                            MARO_SIGN_CERT=${CPACK_MARO_SIGN_CERT}
                            MARO_SIGN_KEY=${CPACK_MARO_SIGN_KEY}
                            MARO_SIGN_TIMESTAMP_URL=${CPACK_MARO_SIGN_TIMESTAMP_URL}
                            MARO_OSSLSIGNCODE=${CPACK_MARO_OSSLSIGNCODE}
                            ${CPACK_MARO_SIGN_SCRIPT} "${CPACK_MARO_SIGN_DESCRIPTION}" ${file}
                    COMMAND_ERROR_IS_FATAL ANY)
endfunction()
