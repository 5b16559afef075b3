# Turns the 8x8 font's drawings (src/platform/font.txt, whose header gives the
# format) into C++ for src/platform/font.cpp: one line a glyph,
#   {0x263A, {0b00111100, 0b01000010, ...}},  // 0x01
# its Unicode character and its eight rows, top row first. Checks every line
# on the way; a wrong one stops the build with the file, the line and what is
# wrong there. Run by the build (CMakeLists.txt) as
#   cmake -DFONT_FILE=font.txt -DOUTPUT=font_glyphs.inc -P font_glyphs.cmake
# The web page's build (src/hosts/web/CMakeLists.txt) gives CODE_PAGE_JS
# instead of OUTPUT: the same characters for the page's key translation, as
#   var poboCodePage = '\u0020\u263A...';
# one string, the character of code n at index n.

# CMake keeps lists as text split at ';', and ignores a ';' between '[' and
# ']': the file's text has those three as stand-ins, so that every line stays
# one item. as_written puts them back.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
function(as_written line out_var)
  string(REPLACE "${semicolon}" ";" line "${line}")
  string(REPLACE "${open_bracket}" "[" line "${line}")
  string(REPLACE "${close_bracket}" "]" line "${line}")
  set(${out_var} "${line}" PARENT_SCOPE)
endfunction()

# Stops the build: the message's pieces follow the file and the line.
function(font_error line_number)
  string(CONCAT text ${ARGN})
  as_written("${text}" text)
  message(FATAL_ERROR "${FONT_FILE}:${line_number}: ${text}")
endfunction()

# A code as the font file writes it: 65 -> 0x41.
function(code_text value out_var)
  math(EXPR hex "${value}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${hex}" 2 -1 digits)
  string(TOUPPER "${digits}" digits)
  if(value LESS 16)
    set(digits "0${digits}")
  endif()
  set(${out_var} "0x${digits}" PARENT_SCOPE)
endfunction()

# A glyph's Unicode character, U+ and four hex digits: the text screen's
# UTF-8 writer (src/hosts/headless/replay.cpp) takes up to U+FFFF. Control
# characters and surrogates are no characters to write.
function(check_code_point line_number glyph hex)
  math(EXPR value "0x${hex}")
  if(value LESS 0x20 OR (value GREATER_EQUAL 0x7F AND value LESS 0xA0)
     OR (value GREATER_EQUAL 0xD800 AND value LESS 0xE000))
    font_error(${line_number} "glyph ${glyph}: U+${hex} is a control character or a surrogate, "
               "not a character to show")
  endif()
endfunction()

file(READ "${FONT_FILE}" text)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "[" "${open_bracket}" text "${text}")
string(REPLACE "]" "${close_bracket}" text "${text}")
string(REPLACE "\r" "" text "${text}")
string(REGEX REPLACE "\n$" "" text "${text}")  # the last line's end starts no further line
string(REPLACE "\n" ";" lines "${text}")

set(output "// Generated from src/platform/font.txt by cmake/font_glyphs.cmake; edit those.\n")
set(code_page "")  # the characters as JavaScript escapes, for CODE_PAGE_JS
set(glyph_count 0)  # glyphs started so far
set(row_count 8)    # rows of the glyph being read; 8: the next line starts a glyph
set(glyph "")       # the glyph being read, as its code: 0x41
set(line_number 0)
foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  if(line STREQUAL "" OR line MATCHES "^${semicolon}")
    continue()
  endif()
  if(line MATCHES "^0x")
    if(row_count LESS 8)
      font_error(${line_number} "glyph ${glyph} has ${row_count} rows, not 8")
    endif()
    if(NOT line MATCHES "^0x([0-9A-F][0-9A-F]) U\\+([0-9A-F][0-9A-F][0-9A-F][0-9A-F]) (.+)$")
      font_error(${line_number} "a glyph starts with its code, its Unicode character and its "
                 "name, as in \"0x41 U+0041 'A'\" (hex digits in capitals)")
    endif()
    set(code ${CMAKE_MATCH_1})
    set(hex ${CMAKE_MATCH_2})
    code_text(${glyph_count} expected)
    math(EXPR found "0x${code}")
    if(NOT found EQUAL glyph_count)
      font_error(${line_number} "glyph 0x${code} stands where glyph ${expected} belongs "
                 "(one glyph for every code, in code order)")
    endif()
    set(glyph "0x${code}")
    check_code_point(${line_number} ${glyph} ${hex})
    string(APPEND output "{0x${hex}, {")
    string(APPEND code_page "\\u${hex}")
    math(EXPR glyph_count "${glyph_count} + 1")
    set(row_count 0)
    continue()
  endif()
  if(row_count EQUAL 8)
    if(glyph STREQUAL "")
      font_error(${line_number} "the first glyph's line is missing, as in \"0x00 U+0020 blank\"")
    endif()
    font_error(${line_number} "glyph ${glyph} has more than 8 rows")
  endif()
  math(EXPR row "${row_count} + 1")
  # First: a stray character may take more than one byte, which LENGTH counts.
  if(NOT line MATCHES "^[#.]+$")
    font_error(${line_number} "glyph ${glyph}, row ${row}: \"${line}\" holds other characters "
               "than '#' (set) and '.' (clear)")
  endif()
  string(LENGTH "${line}" length)
  if(NOT length EQUAL 8)
    font_error(${line_number} "glyph ${glyph}, row ${row}: ${length} characters, not 8")
  endif()
  string(REPLACE "#" "1" bits "${line}")
  string(REPLACE "." "0" bits "${bits}")
  if(row_count GREATER 0)
    string(APPEND output ", ")
  endif()
  string(APPEND output "0b${bits}")
  set(row_count ${row})
  if(row_count EQUAL 8)
    string(APPEND output "}},  // ${glyph}\n")
  endif()
endforeach()
if(row_count LESS 8)
  font_error(${line_number} "glyph ${glyph} has ${row_count} rows, not 8")
endif()
if(NOT glyph_count EQUAL 256)
  code_text(${glyph_count} missing)
  font_error(${line_number} "the font ends before glyph ${missing}: it needs one glyph for "
             "every code, 0x00 to 0xFF")
endif()
if(DEFINED OUTPUT)
  file(WRITE "${OUTPUT}" "${output}")
endif()
if(DEFINED CODE_PAGE_JS)
  file(WRITE "${CODE_PAGE_JS}"
       "// Generated from src/platform/font.txt by cmake/font_glyphs.cmake; edit those.\n"
       "// Code page 437 as Unicode: the character of code n at index n.\n"
       "var poboCodePage = '${code_page}';\n")
endif()
