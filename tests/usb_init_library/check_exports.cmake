# Checks the built library from outside, as the dynamic linker sees it:
# its defined dynamic symbols are exactly USB_INIT and USB_UNINIT, plain
# functions without a version suffix; it needs the kit when it is loaded and
# binds the kit's functions then; the panel program neither links nor names it.
# cmake -DNM=... -DREADELF=... -DLIBRARY=... -DPROGRAM=... -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(exports)
foreach(line IN LISTS lines)
  # "<address> <type> <name>"
  string(REGEX REPLACE "^[0-9a-fA-F]+ +" "" entry "${line}")
  list(APPEND exports "${entry}")
endforeach()
list(SORT exports)
if(NOT exports STREQUAL "T USB_INIT;T USB_UNINIT")
  message(FATAL_ERROR "${LIBRARY} exports [${exports}], not exactly the functions USB_INIT and USB_UNINIT")
endif()

execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed OR NOT dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[libKX_UTILS\\.so\\]")
  message(FATAL_ERROR "${LIBRARY} does not need libKX_UTILS.so at load time:\n${dynamic}")
endif()
if(NOT dynamic MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW" AND NOT dynamic MATCHES "\\(FLAGS_1\\)[^\n]*NOW")
  message(FATAL_ERROR "${LIBRARY} binds its symbols lazily, not when it is loaded (no BIND_NOW):\n${dynamic}")
endif()

# Not linked, and no name in the program by which it could load it.
file(STRINGS ${PROGRAM} mentions REGEX "USB_kaldex|USB_INIT|USB_UNINIT")
if(mentions)
  message(FATAL_ERROR "${PROGRAM} refers to the USB_kaldex library: ${mentions}")
endif()
message(STATUS "exports: ${exports}")
