# Installs the build into a scratch prefix, checks what lands where and that
# the installed binaries find their libraries beside them, then builds
# installed_consumer.c against the installed files only, with the README's
# line, and runs it.
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DCC=... -DREADELF=... -DCONSUMER=... -DREADME=... -P check_install.cmake
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()

foreach(file bin/brelgo_qv450 lib/libKX_UTILS.so lib/libUSB_kaldex.so include/usb_kaldex.h include/kx_utils.h)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

foreach(binary bin/brelgo_qv450 lib/libUSB_kaldex.so)
  execute_process(COMMAND ${READELF} -d ${prefix}/${binary} OUTPUT_VARIABLE dynamic)
  if(NOT dynamic MATCHES "\\(RUNPATH\\)[^\n]*\\[\\$ORIGIN/\\.\\./lib\\]")
    message(FATAL_ERROR "${binary} does not look for its libraries in ../lib:\n${dynamic}")
  endif()
endforeach()

# The header compiles cleanly in a strict C program.
execute_process(
  COMMAND ${CC} -std=c11 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I${prefix}/include ${CONSUMER}
  RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "the consumer does not compile against the installed header:\n${errors}")
endif()

# The README's build line for such a program, exactly as written there but
# for <prefix> and app.c, and the program it builds starts as it is.
file(STRINGS ${README} lines REGEX "^cc app\\.c ")
list(LENGTH lines count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the README gives ${count} lines \"cc app.c ...\", not one")
endif()
string(REPLACE "<prefix>" "${prefix}" line "${lines}")
string(REGEX REPLACE "^cc app\\.c " "cc ${CONSUMER} " line "${line}")
separate_arguments(command UNIX_COMMAND "${line}")
execute_process(COMMAND ${command} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "the README's line does not build the consumer:\n${line}\n${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${WORK_DIR}/a.out
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "the consumer built by the README's line failed: ${output}${errors}")
endif()
message(STATUS "${output}")
