# Remakes every seed of a corpus that a data tool writes and compares it with
# the committed one. Each <output name>.manifest in SEEDS gives the output
# file <output name>; PACK is the tool, OUT a scratch folder.
#
#   cmake -DPACK=<tool> -DSEEDS=<folder> -DCORPUS=<folder> -DOUT=<folder> -P RemakeSeeds.cmake

file(GLOB manifests "${SEEDS}/*.manifest")
if(NOT manifests)
  message(FATAL_ERROR "no manifests in ${SEEDS}")
endif()
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
foreach(manifest IN LISTS manifests)
  get_filename_component(name "${manifest}" NAME)
  string(REGEX REPLACE "\\.manifest$" "" output "${name}")
  foreach(round 1 2)
    execute_process(COMMAND "${PACK}" "${manifest}" "${OUT}/${output}.${round}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${PACK} ${manifest} failed (${result})")
    endif()
  endforeach()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${output}.1" "${OUT}/${output}.2"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${output}: two runs of the same manifest differ")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${output}.1" "${CORPUS}/${output}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${output}: the remade seed differs from ${CORPUS}/${output}")
  endif()
  message(STATUS "${output}: remade as committed")
endforeach()
