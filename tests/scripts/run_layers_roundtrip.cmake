# Runs the layers round-trip script, compares its output, and checks that the scene saved right
# after reopening carries exactly the layer data of the first save, and that the weights file
# exported right after reopening is the one exported before saving.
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
file(READ ${WORKDIR}/layers_rt_first.json exported_first)
file(READ ${WORKDIR}/layers_rt_reopened.json exported_reopened)
if(NOT exported_first STREQUAL exported_reopened)
  message(FATAL_ERROR "the weights file exported after reopening differs:\n${exported_first}\n---\n${exported_reopened}")
endif()
