# resources/flags/codes.txt is the one list of the widget's flag codes: one
# upper-case code a line, in the order the flag table keeps them. The C++ table
# is generated from it at configure time and the bundle's flag files are copied
# by it, so the two can never disagree.

# Reads the codes into out_var, refusing a list a flag file name could not be
# made from (the codes become file names) and duplicates (the table holds each
# code once).
function(vesk_read_flag_codes out_var codes_file)
  file(STRINGS "${codes_file}" lines)
  set(codes "")
  foreach(code IN LISTS lines)
    if(NOT code MATCHES "^[A-Z]+(-[A-Z]+)?$")
      message(FATAL_ERROR "${codes_file}: \"${code}\" is no flag code (upper-case letters, at most one \"-\")")
    endif()
    if(code IN_LIST codes)
      message(FATAL_ERROR "${codes_file}: the code ${code} is listed twice")
    endif()
    list(APPEND codes "${code}")
  endforeach()
  if(NOT codes)
    message(FATAL_ERROR "${codes_file}: no flag codes")
  endif()
  set(${out_var} "${codes}" PARENT_SCOPE)
endfunction()

# "flag_" and the code in lower case with each "-" replaced by "_".
function(vesk_flag_asset_name out_var code)
  string(TOLOWER "${code}" lower)
  string(REPLACE "-" "_" lower "${lower}")
  set(${out_var} "flag_${lower}" PARENT_SCOPE)
endfunction()
