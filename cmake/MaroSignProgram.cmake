# CPack runs this after it has installed the package's files into their staging tree and before
# it packs them: the program is signed there, so that the zip and the MSI carry it signed. Each
# package is staged apart, and no two signatures are alike (they carry the time they were made
# at, and a time stamp its service's serial number), so the program is signed once for all the
# packages of a run: the signed copy is kept under what it was made from, the program, the
# certificate and the time-stamping service, and the next package takes that copy.
include(${CMAKE_CURRENT_LIST_DIR}/MaroSign.cmake)
if(NOT CPACK_MARO_SIGN_CERT)
    return()
endif()
set(program ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${CPACK_MARO_SIGN_PROGRAM})
file(SHA256 ${program} made_from)
foreach(file IN ITEMS ${CPACK_MARO_SIGN_CERT} ${CPACK_MARO_SIGN_KEY})
    file(SHA256 ${file} hash)
    string(APPEND made_from ${hash})
endforeach()
string(SHA256 made_from "${made_from}${CPACK_MARO_SIGN_TIMESTAMP_URL}")
set(signed_dir ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/signed/${made_from})
if(EXISTS ${signed_dir}/${CPACK_MARO_SIGN_PROGRAM})
    file(COPY_FILE ${signed_dir}/${CPACK_MARO_SIGN_PROGRAM} ${program})
else()
    maro_sign(${program})
    file(COPY ${program} DESTINATION ${signed_dir})
endif()
