# ds_library(NAME DIR DEPS...): a static library of every .cpp below DIR.
function(ds_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# ds_test(NAME DIR DEPS...): one GoogleTest program of every .cpp below DIR,
# each test registered with CTest. ds_test_flat takes DIR's own files only.
function(ds_test name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  ds_test_sources(${name} "${srcs}" ${ARGN})
endfunction()

function(ds_test_flat name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  ds_test_sources(${name} "${srcs}" ${ARGN})
endfunction()

function(ds_test_sources name srcs)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE testkit ${ARGN} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
                       WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
