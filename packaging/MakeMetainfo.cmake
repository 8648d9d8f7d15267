# SPDX-License-Identifier: GPL-3.0-or-later
# Run at build time: writes a tool's AppStream metadata (OUTPUT) from its
# template (TEMPLATE), the @NAME@ settings passed with -D filled in, and
# @VYRN_RELEASES@ made from the Debian changelog (CHANGELOG), so that the
# releases a software centre lists are the ones the changelog tells of.
# PROJECT_VERSION must be the changelog's newest version.

# "Sat, 26 Dec 2026 00:00:00 +0000" as 2026-12-26.
function(_vyrn_iso_date rfc2822 out)
    if(NOT rfc2822 MATCHES "^[A-Za-z]+, +([0-9]+) ([A-Za-z]+) ([0-9]+) ")
        message(FATAL_ERROR "${CHANGELOG}: cannot read the date \"${rfc2822}\"")
    endif()
    set(_day ${CMAKE_MATCH_1})
    set(_year ${CMAKE_MATCH_3})
    list(FIND _vyrn_months ${CMAKE_MATCH_2} _month)
    if(_month LESS 0)
        message(FATAL_ERROR "${CHANGELOG}: no month \"${CMAKE_MATCH_2}\" in \"${rfc2822}\"")
    endif()
    math(EXPR _month "${_month} + 1")
    if(_month LESS 10)
        set(_month 0${_month})
    endif()
    if(_day LESS 10)
        set(_day 0${_day})
    endif()
    set(${out} "${_year}-${_month}-${_day}" PARENT_SCOPE)
endfunction()
set(_vyrn_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

function(_vyrn_xml_text text out)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(STRINGS "${CHANGELOG}" _lines)
set(_releases "")
set(_version "")
set(_items "")
set(_item "")
set(_newest "")
foreach(_line IN LISTS _lines)
    if(_line MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\) ")
        set(_version ${CMAKE_MATCH_1})
        if(_newest STREQUAL "")
            set(_newest ${_version})
        endif()
        set(_items "")
        set(_item "")
    elseif(_line MATCHES "^  \\* (.*)$")
        if(NOT _item STREQUAL "")
            string(APPEND _items "          <li>${_item}</li>\n")
        endif()
        _vyrn_xml_text("${CMAKE_MATCH_1}" _item)
    elseif(_line MATCHES "^    +(.*)$" AND NOT _item STREQUAL "")
        _vyrn_xml_text("${CMAKE_MATCH_1}" _more)
        string(APPEND _item " ${_more}")
    elseif(_line MATCHES "^ -- .*>  (.*)$")
        if(NOT _item STREQUAL "")
            string(APPEND _items "          <li>${_item}</li>\n")
        endif()
        _vyrn_iso_date("${CMAKE_MATCH_1}" _date)
        string(APPEND _releases
               "    <release version=\"${_version}\" date=\"${_date}\">\n"
               "      <description>\n        <ul>\n${_items}        </ul>\n      </description>\n"
               "    </release>\n")
        set(_item "")
    endif()
endforeach()
if(NOT _newest STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${CHANGELOG}: the newest entry is version \"${_newest}\", the project's "
                        "is ${PROJECT_VERSION}: add an entry for it")
endif()

set(VYRN_RELEASES "  <releases>\n${_releases}  </releases>")
file(READ "${TEMPLATE}" _template)
string(CONFIGURE "${_template}" _metainfo @ONLY)
file(WRITE "${OUTPUT}" "${_metainfo}")
