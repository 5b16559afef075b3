# The two personal forenames, fixed when the toy is built:
#   cmake -DPOBO_FORENAME_1=ANNA -DPOBO_FORENAME_2=BEN ...
# They follow the one rule for forenames (src/shell/names.h): at most 12
# printable ASCII characters each, trimmed, letters made capitals. The rule
# itself runs in the compiler: the names reach a generated header byte for
# byte, and its static_asserts refuse what the rule refuses. Configuring
# compiles that header once, so a bad name stops here with one clear line.
set(POBO_FORENAME_1 "" CACHE STRING "First personal forename (at most 12 printable ASCII characters)")
set(POBO_FORENAME_2 "" CACHE STRING "Second personal forename (at most 12 printable ASCII characters)")

# A C string literal holding every byte of the text as \xNN, one literal per
# byte so that no escape runs into the next character.
function(pobo_c_literal text out_var)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\"\\\\x\\1\" " pieces "${hex}")
  set(${out_var} "\"\" ${pieces}" PARENT_SCOPE)
endfunction()

pobo_c_literal("${POBO_FORENAME_1}" POBO_FORENAME_1_LITERAL)
pobo_c_literal("${POBO_FORENAME_2}" POBO_FORENAME_2_LITERAL)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../src/shell/forenames.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/forenames.h @ONLY)

try_compile(POBO_FORENAMES_OK ${CMAKE_CURRENT_BINARY_DIR}/forenames_check
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/forenames_check.cpp
            CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${CMAKE_CURRENT_LIST_DIR}/../src;${CMAKE_CURRENT_BINARY_DIR}/generated"
            CXX_STANDARD 17
            OUTPUT_VARIABLE POBO_FORENAMES_OUTPUT)
if(NOT POBO_FORENAMES_OK)
  if(POBO_FORENAMES_OUTPUT MATCHES "static assertion failed: ([^\n]*)")
    string(REGEX REPLACE "^\"|\"$" "" reason "${CMAKE_MATCH_1}")
    message(FATAL_ERROR "${reason}")
  endif()
  message(FATAL_ERROR "The forenames' header does not compile:\n${POBO_FORENAMES_OUTPUT}")
endif()
