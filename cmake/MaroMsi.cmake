# The Windows installer, made by CPack's External generator from its staged install tree: the
# same install rules, and so the same folder, as the zip. wixl-heat lists every file but the
# program, which packaging/maro-ap-configurator.wxs declares with its shortcut, and wixl builds
# the MSI, which is then signed where the build names a certificate (cmake/MaroSign.cmake).
# `cpack -R VERSION` makes one of another version from the same tree.
set(stage ${CPACK_TEMPORARY_DIRECTORY})
set(work ${CPACK_TOPLEVEL_DIRECTORY}/msi)
file(MAKE_DIRECTORY ${work})

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${stage} ${stage}/*)
list(REMOVE_ITEM files ${CPACK_MARO_MSI_PROGRAM})
list(SORT files)
list(JOIN files "\n" listing)
file(WRITE ${work}/files.txt "${listing}\n")
execute_process(COMMAND ${CPACK_MARO_WIXL_HEAT} --var var.SourceDir --component-group ProgramFiles
                        --directory-ref INSTALLDIR --win64 -p ""
                INPUT_FILE ${work}/files.txt OUTPUT_FILE ${work}/files.wxs
                COMMAND_ERROR_IS_FATAL ANY)

# Each version its own product code, the same one whenever that version is built again.
string(UUID product_code NAMESPACE ${CPACK_MARO_MSI_UPGRADE_CODE} NAME ${CPACK_PACKAGE_VERSION}
       TYPE SHA1 UPPER)
set(msi ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}.msi)
# wixl takes the files' sources relative to the folder it runs in.
execute_process(COMMAND ${CPACK_MARO_WIXL} --arch x64 -o ${msi}
                        -D SourceDir=. -D Win64=yes
                        -D Version=${CPACK_PACKAGE_VERSION}
                        -D ProductCode=${product_code}
                        -D UpgradeCode=${CPACK_MARO_MSI_UPGRADE_CODE}
                        -D ProductName=${CPACK_MARO_MSI_PRODUCT_NAME}
                        -D Manufacturer=${CPACK_MARO_MSI_MANUFACTURER}
                        -D Summary=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
                        -D FolderName=${CPACK_MARO_MSI_FOLDER}
                        -D Program=${CPACK_MARO_MSI_PROGRAM}
                        ${CPACK_MARO_MSI_SOURCE} ${work}/files.wxs
                WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
include(${CMAKE_CURRENT_LIST_DIR}/MaroSign.cmake)
maro_sign(${msi})
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
