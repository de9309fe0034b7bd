# One library per layer of the core.  A layer's headers are reachable as
# "LAYER/name.h" only from targets that link the layer: each layer gets an
# include root of its own in the build tree that holds just that folder.
function(morvane_layer_includes target layer)
  set(root "${PROJECT_BINARY_DIR}/include_roots/${layer}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${layer}" "${root}/${layer}" RESULT failed SYMBOLIC)
  if(failed)
    # Where links cannot be made (an unprivileged Windows account), the
    # layer still builds, with the source tree as its include root.
    message(STATUS "morvane: no include root for ${layer} (${failed}); using the source tree")
    set(root "${PROJECT_SOURCE_DIR}")
  endif()
  target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${root}>")
endfunction()
