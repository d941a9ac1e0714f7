# The AppStream metadata software centres list the program by, made from the texts the Debian
# package already has, so the two never differ: its long description, and its changelog for
# the releases. Each upstream version is one release, dated and described by the entry that
# first packaged it (the later ones of the same version change the packaging only).

function(maro_xml_escape output text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

# Blank lines part the description's paragraphs; the lines of one are joined.
file(READ ${PROJECT_SOURCE_DIR}/packaging/description description)
string(STRIP "${description}" description)
maro_xml_escape(description "${description}")
string(REGEX REPLACE "\n\n+" "</p>\n    <p>" description "${description}")
string(REGEX REPLACE "([^>])\n" "\\1 " description "${description}")
set(MARO_APPSTREAM_DESCRIPTION "    <p>${description}</p>")

# The changelog's entries, newest first: a heading "NAME (VERSION) ...", items "  * ..." with
# their continuation lines indented by four, and a trailer " -- MAINTAINER  DATE", the date as
# RFC 5322 writes it ("Fri, 18 Dec 2026 10:00:00 +0000").
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog lines)
set(versions)
foreach(line IN LISTS lines)
    if(line MATCHES "^${CPACK_PACKAGE_NAME} \\(([^)]+)\\) ")
        # The upstream version: without an epoch and the Debian revision.
        string(REGEX REPLACE "^[0-9]+:" "" version "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "-[^-]*$" "" version "${version}")
        set(items)
    elseif(line MATCHES "^  \\* (.*)")
        maro_xml_escape(item "${CMAKE_MATCH_1}")
        if(items)
            string(APPEND items "</li>")
        endif()
        string(APPEND items "\n          <li>${item}")
    elseif(line MATCHES "^    +(.*)")
        maro_xml_escape(item "${CMAKE_MATCH_1}")
        string(APPEND items " ${item}")
    elseif(line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
        set(day ${CMAKE_MATCH_1})
        set(year ${CMAKE_MATCH_3})
        list(FIND months ${CMAKE_MATCH_2} month)
        if(month EQUAL -1)
            message(FATAL_ERROR "packaging/changelog: no month in \"${line}\"")
        endif()
        math(EXPR month "${month} + 1")
        string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
        string(REGEX REPLACE "^([0-9])$" "0\\1" day ${day})
        if(NOT items)
            message(FATAL_ERROR "packaging/changelog: the entry of ${version} lists no change")
        endif()
        # An older entry of a version already listed takes the newer one's place.
        if(NOT version IN_LIST versions)
            list(APPEND versions ${version})
        endif()
        set(release_${version} "    <release version=\"${version}\" date=\"${year}-${month}-${day}\">
      <description>
        <ul>${items}</li>
        </ul>
      </description>
    </release>")
    endif()
endforeach()
if(NOT versions)
    message(FATAL_ERROR "packaging/changelog has no entry with a trailer line")
endif()
set(MARO_APPSTREAM_RELEASES)
foreach(version IN LISTS versions)
    string(APPEND MARO_APPSTREAM_RELEASES "${release_${version}}\n")
endforeach()
string(STRIP "${MARO_APPSTREAM_RELEASES}" MARO_APPSTREAM_RELEASES)
string(PREPEND MARO_APPSTREAM_RELEASES "    ")

set(MARO_APPSTREAM_ID com.maro.apconfigurator)
configure_file(packaging/${MARO_APPSTREAM_ID}.metainfo.xml.in
               ${generated}/${MARO_APPSTREAM_ID}.metainfo.xml @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/packaging/description)
install(FILES ${generated}/${MARO_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
