# Run by cpack once the packages are built. CPack 3.25 writes the debugging symbols package with
# three faults that Debian's own -dbgsym packages do not have: its md5sums name the files by
# their absolute paths in CPack's staging directory, the .debug files are executable, and it
# lacks the /usr/share/doc link to the program's package, which gives it its copyright file and
# changelog. This rebuilds that package with the three put right.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "/${CPACK_PACKAGE_NAME}-dbgsym_[^/]*\\.ddeb$")
        continue()
    endif()
    set(tree ${package}.tree)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)

    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/usr/*)
    set(md5sums "")
    foreach(file IN LISTS files)
        file(CHMOD ${tree}/${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        file(MD5 ${tree}/${file} sum)
        string(APPEND md5sums "${sum}  ${file}\n")
    endforeach()
    file(WRITE ${tree}/DEBIAN/md5sums "${md5sums}")

    set(doc ${tree}/usr/share/doc)
    file(MAKE_DIRECTORY ${doc})
    file(CHMOD ${tree}/usr/share ${doc} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${doc}/${CPACK_PACKAGE_NAME}-dbgsym SYMBOLIC)

    execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${tree})
endforeach()
