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
  set(labels)
  if(DS_TEST_LABELS)
    set(labels LABELS ${DS_TEST_LABELS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ${labels}
                       WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()

# ds_core_checks(TARGETS...), at the top of a folder: the folder's tests carry
# the CTest label "core" and the core_checks target builds TARGETS. (A folder's LABELS property would be simpler, but CTest leaves it
# off tests that have a working directory.)
macro(ds_core_checks)
  set(DS_TEST_LABELS core)
  set_property(GLOBAL APPEND PROPERTY DS_CORE_CHECK_TARGETS ${ARGN})
  cmake_language(DEFER CALL ds_label_folder_tests)
endmacro()

# The tests add_test made in this folder get DS_TEST_LABELS (the programs of
# ds_test get them when their tests are found).
function(ds_label_folder_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES LABELS "${DS_TEST_LABELS}")
  endif()
endfunction()
