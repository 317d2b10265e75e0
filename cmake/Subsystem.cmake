# One library target per subsystem folder. Sources are picked up from the
# folder itself, so adding a file needs no edit here; the libraries a
# subsystem may use are named explicitly, so a wrong-way include fails to link.
function(rubricora_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(rubricora_${name} STATIC ${sources})
  target_include_directories(rubricora_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(rubricora_${name} PUBLIC ${ARG_DEPENDS})
endfunction()
