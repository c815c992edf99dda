# SPDX-License-Identifier: BSD-2-Clause
# The table of targets (targets/), read through tools/targets, for the
# toolchain file and the build alike.
#   vorn_targets(OUT ARGS...)  OUT = what "tools/targets ARGS..." prints
set(VORN_TARGETS_TOOL ${CMAKE_CURRENT_LIST_DIR}/../tools/targets)
function(vorn_targets out)
	execute_process(COMMAND sh ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/targets ${ARGN}
		OUTPUT_VARIABLE value ERROR_VARIABLE error RESULT_VARIABLE status
		OUTPUT_STRIP_TRAILING_WHITESPACE)
	if(NOT status EQUAL 0)
		message(FATAL_ERROR "tools/targets ${ARGN}: ${error}")
	endif()
	set(${out} "${value}" PARENT_SCOPE)
endfunction()
