# Puts a text table in place with a date of its own and writes its cache beside
# it. The cache records the text file's last-write time, so the copy gets the
# same date on every build and every machine (a local time, as the cache
# stores it) and two builds write the same bytes. The date follows the text's
# content (a number of minutes after a fixed start, taken from the text's
# hash): a program that keeps a cache of an older text table in the user's
# cache folder sees a text file of another date once the texts change, and
# reads the new ones instead of its stale cache.
#
#   cmake -DTOOL=<text-table> -DSOURCE=<table.txt> -DTEXT=<copy.txt> -DCACHE=<copy.itx>
#         [-DEXPECTED=<file>] -P TextTable.cmake
#
# With EXPECTED the cache is written twice, and both must equal that file.

foreach(variable TOOL SOURCE TEXT CACHE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "TextTable.cmake: ${variable} is not set")
  endif()
endforeach()

# Up to about nine and a half years of minutes after the start.
file(SHA256 "${SOURCE}" hash)
string(SUBSTRING "${hash}" 0 7 head)
math(EXPR minutes "0x${head} % 5000000")
set(DATE "2001-01-01 12:00:00 ${minutes} minutes")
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
