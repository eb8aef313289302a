# Each layer of src/ is included by its folder's name ("url/url.h", "window_shell/app.h"),
# and only by targets that link it. Every layer gets an include folder of its own in the
# build tree, holding one link to its source folder, so that an include of a layer a
# target does not link fails to build instead of working by accident.

# Lets `target`, and what links it, include the headers of layer `layer` (src/<layer>).
function(kelvorin_layer_headers target layer)
  set(root ${PROJECT_BINARY_DIR}/layers/${layer})
  # Made on every configure, so that a build folder whose source moved follows it.
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Makes `target`'s objects fit for the GTK runtime's module as well as for programs: position
# independent, and hidden unless marked otherwise, so that the module exports nothing of
# them and its calls among them go direct.
function(kelvorin_module_ready target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
                                             CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
endfunction()
