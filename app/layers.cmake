# Layers of the application library (see app/CMakeLists.txt).
#
# A layer's sources are compiled with one include folder of their own,
# build/layer_views/app_<folder>/, which holds links to the headers of the
# layer itself, of the layers it uses and of channel/, and to nothing else.
#
# tessaline_layer(<folder> [USES <folder>...] [OWN_LIBRARY])
#   Declares app/<folder> a layer that may include the headers of the layers
#   listed after USES. The list is not closed transitively: a layer lists
#   every layer whose headers its sources reach, directly or through another
#   header. A nested folder belongs to its parent's layer unless it is a
#   layer itself. OWN_LIBRARY keeps the layer out of the application library.
#
# tessaline_build_layers(ROOT_SOURCES <var> LINKED_LAYERS <var>)
#   Sorts every source of app/ into its layer (a file in no layer stops the
#   configure step), makes one OBJECT library app_<folder> per layer that has
#   sources, the first of them holding the precompiled header the others
#   reuse, and returns the start-up sources at app/ itself and the layer
#   libraries to link into the application.

add_library(AppLayerDeps INTERFACE)

function(tessaline_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_LIBRARY" "" "USES")
  set_property(GLOBAL APPEND PROPERTY TESSALINE_LAYERS ${folder})
  set_property(GLOBAL PROPERTY TESSALINE_LAYER_USES_${folder} ${arg_USES})
  set_property(GLOBAL PROPERTY TESSALINE_LAYER_OWN_LIBRARY_${folder} ${arg_OWN_LIBRARY})
endfunction()

function(tessaline_layer_target folder out)
  string(REPLACE "/" "_" name "app_${folder}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Fills view_dir with links to the headers listed (paths relative to the
# source root). The view is rebuilt only when its list changes; links keep the
# times of the files they point to, so a rebuilt view recompiles nothing.
function(tessaline_layer_view view_dir headers)
  list(SORT headers)
  set(list_file ${view_dir}/.headers)
  set(old_headers "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old_headers)
  endif()
  if(old_headers STREQUAL "${headers}")
    return()
  endif()
  file(REMOVE_RECURSE ${view_dir})
  foreach(header IN LISTS headers)
    get_filename_component(parent ${view_dir}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${view_dir}/${header} SYMBOLIC)
  endforeach()
  file(WRITE ${list_file} "${headers}")
endfunction()

function(tessaline_build_layers)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "ROOT_SOURCES;LINKED_LAYERS" "")
  get_property(layers GLOBAL PROPERTY TESSALINE_LAYERS)

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/app/*.h)
  file(GLOB channel_headers RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/channel/*.h)

  # Each file goes to the deepest layer folder that holds it.
  set(root_sources "")
  foreach(source IN LISTS sources)
    string(REGEX MATCH "^app/[^/]+$" at_root ${source})
    if(at_root)
      list(APPEND root_sources ${CMAKE_SOURCE_DIR}/${source})
      continue()
    endif()
    set(owner "")
    foreach(folder IN LISTS layers)
      string(LENGTH "${owner}" owner_length)
      string(LENGTH "${folder}" folder_length)
      if(source MATCHES "^app/${folder}/" AND folder_length GREATER owner_length)
        set(owner ${folder})
      endif()
    endforeach()
    if(NOT owner)
      message(FATAL_ERROR "${source} lies in no layer: declare its folder with "
                          "tessaline_layer() in app/CMakeLists.txt")
    endif()
    list(APPEND sources_${owner} ${source})
    if(source MATCHES "\\.h$")
      list(APPEND headers_${owner} ${source})
    endif()
  endforeach()

  set(linked "")
  set(pch_owner "")
  foreach(folder IN LISTS layers)
    if(NOT sources_${folder})
      continue()
    endif()
    tessaline_layer_target(${folder} target)
    get_property(uses GLOBAL PROPERTY TESSALINE_LAYER_USES_${folder})
    get_property(own_library GLOBAL PROPERTY TESSALINE_LAYER_OWN_LIBRARY_${folder})

    foreach(used IN LISTS uses)
      if(NOT used IN_LIST layers)
        message(FATAL_ERROR "layer ${folder} uses ${used}, which is no layer")
      endif()
    endforeach()

    set(visible ${channel_headers})
    foreach(seen IN LISTS folder uses)
      list(APPEND visible ${headers_${seen}})
    endforeach()
    set(view_dir ${CMAKE_BINARY_DIR}/layer_views/${target})
    tessaline_layer_view(${view_dir} "${visible}")

    list(TRANSFORM sources_${folder} PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE full_sources)
    add_library(${target} OBJECT ${full_sources})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_include_directories(${target} PRIVATE ${view_dir})
    target_link_libraries(${target} PRIVATE AppLayerDeps)
    if(pch_owner)
      target_precompile_headers(${target} REUSE_FROM ${pch_owner})
    else()
      target_precompile_headers(${target} PRIVATE ${TESSALINE_PCH_HEADERS})
      set(pch_owner ${target})
    endif()
    if(NOT own_library)
      list(APPEND linked ${target})
    endif()
  endforeach()

  set(${arg_ROOT_SOURCES} ${root_sources} PARENT_SCOPE)
  set(${arg_LINKED_LAYERS} ${linked} PARENT_SCOPE)
endfunction()
