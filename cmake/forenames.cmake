# The two personal forenames, fixed when the toy is built:
#   cmake -DPOBO_FORENAME_1=ANNA -DPOBO_FORENAME_2=BEN ...
# At most 12 printable ASCII characters each. They reach the code through a
# generated header, escaped as C string literals.
set(POBO_FORENAME_1 "" CACHE STRING "First personal forename (at most 12 printable ASCII characters)")
set(POBO_FORENAME_2 "" CACHE STRING "Second personal forename (at most 12 printable ASCII characters)")

function(pobo_check_forename var)
  set(value "${${var}}")
  string(LENGTH "${value}" length)
  if(length GREATER 12)
    message(FATAL_ERROR "${var} is ${length} characters long; a forename has at most 12.")
  endif()
  if(NOT value MATCHES "^[ -~]*$")
    message(FATAL_ERROR "${var} may only hold printable ASCII characters (space to tilde).")
  endif()
  if(value MATCHES "[a-z]")
    message(WARNING "${var} '${value}' has lower-case letters: in the V picture a "
                    "child can never grow them, since typed letters arrive as capitals.")
  endif()
  # Escape as a C string literal: backslash and quote; '?' to dodge trigraphs.
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "?" "\\?" value "${value}")
  set(${var}_LITERAL "\"${value}\"" PARENT_SCOPE)
endfunction()

pobo_check_forename(POBO_FORENAME_1)
pobo_check_forename(POBO_FORENAME_2)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../src/shell/forenames.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/forenames.h @ONLY)
