# nandprog_library(NAME DIR DEPS...): a static library of DIR/*.cpp, or an
# interface target while the folder has no sources yet. Every library sees the
# header-only third-party folder.
function(nandprog_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARGN})
    target_include_directories(${name} SYSTEM PUBLIC ${NANDPROG_HDR_DIR})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
    target_include_directories(${name} SYSTEM INTERFACE ${NANDPROG_HDR_DIR})
  endif()
endfunction()
