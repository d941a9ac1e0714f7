# cmake -DLUPDATE=... -DOPTIONS=... -DSOURCES=... -DTS_FILES=... -DWORK_DIR=... -P this file
# Fails when a .ts file is out of date with the texts of the code (lupdate, run on a copy,
# would change it) or holds a text without a translation.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures)
foreach(ts_file IN LISTS TS_FILES)
    get_filename_component(name "${ts_file}" NAME)
    set(copy "${WORK_DIR}/${name}")
    file(COPY_FILE "${ts_file}" "${copy}")
    execute_process(COMMAND "${LUPDATE}" ${OPTIONS} ${SOURCES} -ts "${copy}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "lupdate failed on ${name}")
    endif()
    file(READ "${ts_file}" in_tree)
    file(READ "${copy}" updated)
    if(NOT in_tree STREQUAL updated)
        list(APPEND failures "${name} is out of date with the code")
    endif()
    string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"[a-z]+\""
           untranslated "${updated}")
    foreach(message IN LISTS untranslated)
        string(REGEX REPLACE "[ \n]*<translation.*" "" message "${message}")
        list(APPEND failures "${name}: no translation of ${message}")
    endforeach()
endforeach()
if(failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "  ${report}\nUpdate the .ts files with `cmake --build --preset dev "
                        "--target maro_app_lupdate`, then translate what is new.")
endif()
