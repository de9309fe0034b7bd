# One library per layer or wing.  A layer's headers are reachable as
# "LAYER/name.h" (a wing's as "cli/WING/name.h") only from targets that
# link it: each gets an include root of its own in the build tree that
# holds just that folder.
#
#   morvane_layer_includes(TARGET LAYER [PUBLIC_HEADERS name.h ...])
#
# With PUBLIC_HEADERS, only those headers are reachable from the targets
# that link TARGET; the rest of the folder is TARGET's own, and the target
# TARGET_internals hands it to the tests that drive the parts behind them.
function(morvane_layer_includes target layer)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PUBLIC_HEADERS")
  string(REPLACE "/" "_" name "${layer}")
  set(root "${PROJECT_BINARY_DIR}/include_roots/${name}")
  cmake_path(GET layer PARENT_PATH parent)
  file(MAKE_DIRECTORY "${root}/${parent}")
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${layer}" "${root}/${layer}" RESULT failed SYMBOLIC)
  if(failed)
    # Where links cannot be made (an unprivileged Windows account), the
    # layer still builds, with the source tree as its include root and
    # nothing kept private.
    message(STATUS "morvane: no include root for ${layer} (${failed}); using the source tree")
    set(root "${PROJECT_SOURCE_DIR}")
    target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${root}>")
  elseif(NOT arg_PUBLIC_HEADERS)
    target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${root}>")
  else()
    set(public "${PROJECT_BINARY_DIR}/include_roots/${name}_public")
    file(MAKE_DIRECTORY "${public}/${layer}")
    foreach(header IN LISTS arg_PUBLIC_HEADERS)
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${layer}/${header}" "${public}/${layer}/${header}"
           SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${public}>" PRIVATE "${root}")
  endif()
  if(arg_PUBLIC_HEADERS)
    add_library(${target}_internals INTERFACE)
    target_include_directories(${target}_internals INTERFACE "${root}")
    target_link_libraries(${target}_internals INTERFACE ${target})
  endif()
endfunction()
