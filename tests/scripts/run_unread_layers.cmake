# Layer data that this plug-in cannot read must survive opening and saving the scene. Saves a scene
# with layers, makes copies whose layer data cannot be read (the format version raised, the start
# of the compressed block damaged), opens and saves each in both scene forms, and checks that every
# save holds the stored value unchanged; a copy whose version is put back reads its layers again.
# The scripts' output (results and errors) is compared with EXPECTED.
foreach(s make open back)
  configure_file(${SCRIPT_DIR}/unread_layers_${s}.mel ${WORKDIR}/unread_layers_${s}.mel COPYONLY)
endforeach()
set(value_regex "-type \"vln2SkinLayerDataStorage\"[^;]*;")

function(run_host script keep_going)
  set(args ${script})
  if(keep_going)
    set(args --keep-going ${script})
  endif()
  execute_process(COMMAND ${HOST} ${args} WORKING_DIRECTORY ${WORKDIR}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT keep_going AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${script} failed (exit status ${rc}):\n${out}\n${err}")
  endif()
  set(all_out "${all_out}${out}" PARENT_SCOPE)
endfunction()

function(stored_value file var)
  file(READ ${WORKDIR}/${file} scene)
  string(REGEX MATCH "${value_regex}" value "${scene}")
  if(NOT value)
    message(FATAL_ERROR "${file} holds no layer data value")
  endif()
  set(${var} "${value}" PARENT_SCOPE)
endfunction()

set(all_out "")
run_host(unread_layers_make.mel FALSE)

file(READ ${WORKDIR}/unread_src.ma source)
set(head "-type \"vln2SkinLayerDataStorage\" 14 ")
string(FIND "${source}" "${head}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "unread_src.ma holds no version 14 layer data value")
endif()
string(REPLACE "${head}" "-type \"vln2SkinLayerDataStorage\" 15 " newer "${source}")
file(WRITE ${WORKDIR}/unread_newer.ma "${newer}")
# The first four Base64 characters hold the varint of the uncompressed length.
string(REGEX REPLACE "(vln2SkinLayerDataStorage\" 14 [0-9]+ {\n\")[A-Za-z0-9+/][A-Za-z0-9+/][A-Za-z0-9+/][A-Za-z0-9+/]"
       "\\1////" damaged "${source}")
if(damaged STREQUAL source)
  message(FATAL_ERROR "could not damage the layer data of unread_src.ma")
endif()
file(WRITE ${WORKDIR}/unread_damaged.ma "${damaged}")

run_host(unread_layers_open.mel TRUE)

foreach(kind newer damaged)
  stored_value(unread_${kind}.ma stored)
  foreach(saved unread_${kind}_saved.ma unread_${kind}_resaved.ma)
    stored_value(${saved} written)
    if(NOT written STREQUAL stored)
      message(FATAL_ERROR "${saved} holds other layer data than the scene it was opened from:\n${stored}\n---\n${written}")
    endif()
  endforeach()
endforeach()

# A plug-in that reads the stored version finds the layers in the scene saved through .mb.
file(READ ${WORKDIR}/unread_newer_resaved.ma resaved)
string(REPLACE "-type \"vln2SkinLayerDataStorage\" 15 " "${head}" back "${resaved}")
file(WRITE ${WORKDIR}/unread_back.ma "${back}")
run_host(unread_layers_back.mel FALSE)

file(READ ${EXPECTED} expected)
if(NOT all_out STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}:\n--- got ---\n${all_out}")
endif()
