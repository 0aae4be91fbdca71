# Linking the test programs with their debug information takes a large part
# of a build; the system linker does it single-threaded and slowly. Use a
# faster one when the machine has it: mold, then gold.
# -DVINDRA_LINKER=default keeps the compiler's own choice.
set(VINDRA_LINKER auto CACHE STRING "Linker: auto (mold, then gold), mold, gold or default")
set_property(CACHE VINDRA_LINKER PROPERTY STRINGS auto mold gold default)

include(CheckLinkerFlag)
if(VINDRA_LINKER STREQUAL "auto")
  set(_candidates mold gold)
elseif(VINDRA_LINKER STREQUAL "default")
  set(_candidates)
else()
  set(_candidates ${VINDRA_LINKER})
endif()
foreach(_ld IN LISTS _candidates)
  check_linker_flag(CXX "-fuse-ld=${_ld}" VINDRA_HAVE_LD_${_ld})
  if(VINDRA_HAVE_LD_${_ld})
    add_link_options(-fuse-ld=${_ld})
    message(STATUS "Linker: ${_ld}")
    break()
  elseif(NOT VINDRA_LINKER STREQUAL "auto")
    message(FATAL_ERROR "VINDRA_LINKER=${VINDRA_LINKER}: the compiler cannot use it")
  endif()
endforeach()
