# One library target per subsystem folder, two where the folder holds a model
# and its windows. Sources are picked up from the folder itself, so adding a
# file needs no edit here (a window's file is named in WINDOWS).
#
#   rubricora_subsystem(name DEPENDS lib...
#                       [WINDOWS File... WINDOWS_DEPENDS lib...])
#
# makes rubricora_<name> from the folder's files, and with WINDOWS also
# rubricora_<name>_windows from the files named there (File.cpp, File.h),
# above the model: it links the model and WINDOWS_DEPENDS.
#
# Each target sees only its own headers and those of what it links: its
# headers are laid out for it in ${RUBRICORA_INCLUDE_ROOT}/<target>/<folder>/
# (links to the sources), and that folder, not src/, is its include path. An
# include that runs against the order of the libraries therefore fails to
# compile (file not found), not only to link. Includes name their folder
# ("archive/Scheda.h"), never a neighbour by its bare name.
set(RUBRICORA_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# Lays the headers `headers` (full paths in src/<folder>/) out for `target`
# and gives the target that include folder.
function(rubricora_headers target folder)
  set(root ${RUBRICORA_INCLUDE_ROOT}/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header ${ARGN})
    get_filename_component(file ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${file} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

function(rubricora_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;WINDOWS;WINDOWS_DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(windows "")
  foreach(file ${ARG_WINDOWS})
    set(found FALSE)
    foreach(ext cpp h)
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${file}.${ext})
      if(EXISTS ${path})
        list(APPEND windows ${path})
        list(REMOVE_ITEM sources ${path})
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "rubricora_subsystem(${name}): no ${file}.cpp or ${file}.h")
    endif()
  endforeach()

  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(rubricora_${name} STATIC ${sources})
    target_link_libraries(rubricora_${name} PUBLIC ${ARG_DEPENDS})
  else() # a model of headers only
    add_library(rubricora_${name} INTERFACE ${sources})
    target_link_libraries(rubricora_${name} INTERFACE ${ARG_DEPENDS})
  endif()
  set(headers ${sources})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  rubricora_headers(rubricora_${name} ${name} ${headers})

  if(ARG_WINDOWS)
    add_library(rubricora_${name}_windows STATIC ${windows})
    target_link_libraries(rubricora_${name}_windows PUBLIC rubricora_${name} ${ARG_WINDOWS_DEPENDS})
    set(headers ${windows})
    list(FILTER headers INCLUDE REGEX "\\.h$")
    rubricora_headers(rubricora_${name}_windows ${name} ${headers})
  endif()
endfunction()
