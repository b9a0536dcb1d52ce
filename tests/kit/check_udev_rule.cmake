# The udev rule must name the board the kit looks for, or a real board stays
# root-only without a word.
# cmake -DHEADER=bridge_board.h -DRULE=60-kestrane-bridge.rules -P check_udev_rule.cmake
file(READ ${HEADER} header)
file(READ ${RULE} rule)
foreach(id VENDOR PRODUCT)
  if(NOT header MATCHES "#define BRIDGE_${id}_ID +0x([0-9A-Fa-f]+)u")
    message(FATAL_ERROR "no BRIDGE_${id}_ID in ${HEADER}")
  endif()
  string(TOLOWER ${CMAKE_MATCH_1} ${id})
endforeach()
string(REGEX MATCHALL "\n[^#\n][^\n]*" rules "\n${rule}")
if(NOT rules MATCHES "ATTR{idVendor}==\"${VENDOR}\", ATTR{idProduct}==\"${PRODUCT}\"")
  message(FATAL_ERROR "${RULE} does not name ${VENDOR}:${PRODUCT}")
endif()
