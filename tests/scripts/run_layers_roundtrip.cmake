# Runs the layers round-trip script, compares its output, and checks that the scene saved right
# after reopening carries exactly the layer data of the first save.
include(${CMAKE_CURRENT_LIST_DIR}/run_script.cmake)
foreach(f first second)
  file(READ ${WORKDIR}/layers_rt_${f}.ma scene)
  string(REGEX MATCH "-type \"vln2SkinLayerDataStorage\"[^;]*;" data_${f} "${scene}")
  if(NOT data_${f})
    message(FATAL_ERROR "layers_rt_${f}.ma holds no layer data value")
  endif()
endforeach()
if(NOT data_first STREQUAL data_second)
  message(FATAL_ERROR "the second save wrote other layer data:\n${data_first}\n---\n${data_second}")
endif()
