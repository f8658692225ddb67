# The shipped level file is the generator's output for the shipped seed, byte for byte, and so is
# the names file beside the contact sheets: a change to a shape family or to the generator that
# would change them must come with the files it makes.
foreach(var TOOL SOURCE OUT SEED)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "reproduce.cmake needs -D${var}=...")
  endif()
endforeach()
execute_process(
  COMMAND ${TOOL} generate --seed ${SEED} --output ${OUT}/levels.json --names ${OUT}/names.json
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "generate --seed ${SEED} failed (${status}): ${errors}")
endif()
foreach(pair "levels.json;assets/levels.json" "names.json;docs/levels/names.json")
  list(GET pair 0 made)
  list(GET pair 1 shipped)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${made} ${SOURCE}/${shipped}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${shipped} is not what `strokewise-levels generate --seed ${SEED}` "
                        "makes; run it with --output assets/levels.json --names "
                        "docs/levels/names.json and commit both")
  endif()
endforeach()
message(STATUS "${SOURCE}/assets/levels.json reproduces from seed ${SEED}")
