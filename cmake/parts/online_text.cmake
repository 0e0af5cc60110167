# The online text table is one TSV (port/src/menutext/online_text.tsv) compiled into the program:
# its bytes become a generated array that online_text.cpp includes, rewritten whenever it changes.
set(online_text_tsv ${CMAKE_SOURCE_DIR}/port/src/menutext/online_text.tsv)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${online_text_tsv})
file(READ ${online_text_tsv} online_text_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," online_text_hex "${online_text_hex}")
set(online_text_inc ${CMAKE_BINARY_DIR}/generated/online_text_tsv.inc)
set(online_text_body "// Generated from port/src/menutext/online_text.tsv.\n${online_text_hex}\n")
if(EXISTS ${online_text_inc})
  file(READ ${online_text_inc} online_text_old)
endif()
if(NOT "${online_text_old}" STREQUAL "${online_text_body}")
  file(WRITE ${online_text_inc} "${online_text_body}")
endif()
