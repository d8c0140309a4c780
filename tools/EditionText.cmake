# Writes an edition's text table: the shared table data/text/System.txt with
# the product's name "Fenk" changed to the edition's, and the edition's own
# texts appended.
#
#   cmake -DSOURCE=<System.txt> -DNAME=<edition name> -DEXTRA=<extra texts> -DOUT=<table.txt>
#         -P EditionText.cmake

foreach(variable SOURCE NAME EXTRA OUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "EditionText.cmake: ${variable} is not set")
  endif()
endforeach()

file(READ "${SOURCE}" table)
file(READ "${EXTRA}" extra)
string(REPLACE "Fenk" "${NAME}" table "${table}")
get_filename_component(folder "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(WRITE "${OUT}" "${table}${extra}")
