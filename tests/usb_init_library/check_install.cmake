# Installs the build into a scratch prefix, checks what lands where and that
# the installed binaries find their libraries beside them, then builds and
# runs installed_consumer.c against the installed files only.
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DCC=... -DREADELF=... -DCONSUMER=... -P check_install.cmake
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

execute_process(
  COMMAND ${CC} -std=c11 -Wall -Wextra -Wpedantic -Werror -I${prefix}/include ${CONSUMER}
          -L${prefix}/lib -lUSB_kaldex -lKX_UTILS -Wl,-rpath,${prefix}/lib -o ${WORK_DIR}/consumer
  RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "the consumer does not build against the installed files:\n${errors}")
endif()
execute_process(COMMAND ${WORK_DIR}/consumer
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "the consumer failed: ${output}${errors}")
endif()
message(STATUS "${output}")
