# Puts a text table in place with a fixed date and writes its cache beside it.
# The cache records the text file's last-write time, so the copy gets the same
# date on every build and every machine (a local time, as the cache stores it)
# and two builds write the same bytes.
#
#   cmake -DTOOL=<text-table> -DSOURCE=<table.txt> -DTEXT=<copy.txt> -DCACHE=<copy.itx>
#         [-DEXPECTED=<file>] -P TextTable.cmake
#
# With EXPECTED the cache is written twice, and both must equal that file.

set(DATE "2001-01-01 12:00:00")

foreach(variable TOOL SOURCE TEXT CACHE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "TextTable.cmake: ${variable} is not set")
  endif()
endforeach()
find_program(TOUCH touch REQUIRED)

get_filename_component(folder "${TEXT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(COPY_FILE "${SOURCE}" "${TEXT}")
execute_process(COMMAND "${TOUCH}" -d "${DATE}" "${TEXT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot set the date of ${TEXT} (${result})")
endif()

function(write_cache output)
  execute_process(COMMAND "${TOOL}" "${TEXT}" "${output}" RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${TEXT} failed (${result})")
  endif()
endfunction()

write_cache("${CACHE}")
if(DEFINED EXPECTED)
  write_cache("${CACHE}.again")
  foreach(made "${CACHE}" "${CACHE}.again")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${made}" "${EXPECTED}" RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(FATAL_ERROR "${made} differs from ${EXPECTED}")
    endif()
  endforeach()
  message(STATUS "${CACHE}: made twice as ${EXPECTED}")
endif()
