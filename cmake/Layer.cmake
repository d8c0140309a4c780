# One layer = one folder = one static library built from the folder's own .cpp
# files. Its unit tests sit in <layer>/tests/: every *Test.cpp there becomes one
# test program, so a test file that does not build stops only itself.
#
#   pc_add_layer(NAME <layer> [DEPENDS <lower layers and libraries>...]
#                [EXCLUDE <file names that are chosen elsewhere>...]
#                [SUBDIRS <theme subfolders whose .cpp files join the library>...])
# A large layer keeps its files in theme subfolders (included by their path
# from the project root, `zibs/scenes/BaseScene.h`); their tests stay in the
# layer's own tests/ folder.
function(pc_add_layer)
  cmake_parse_arguments(L "" "NAME" "DEPENDS;EXCLUDE;SUBDIRS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS L_SUBDIRS)
    file(GLOB sub_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    list(APPEND sources ${sub_sources})
  endforeach()
  foreach(ex IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(sources)
    add_library(${L_NAME} STATIC ${sources})
    target_include_directories(${L_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${L_NAME} PUBLIC ${L_DEPENDS})
  else()
    # A layer whose first sources are still to come.
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${L_NAME} INTERFACE ${L_DEPENDS})
  endif()
endfunction()

#   pc_add_layer_tests(<layer> [extra libraries...])
function(pc_add_layer_tests layer)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*Test.cpp)
  foreach(test IN LISTS tests)
    get_filename_component(stem ${test} NAME_WE)
    set(target ${layer}_${stem})
    add_executable(${target} ${test})
    target_link_libraries(${target} PRIVATE ${layer} ${ARGN} GTest::gtest GTest::gtest_main)
    # A test program may hold tests that only another of its tests starts
    # (on a virtual screen): PC_TEST_FILTER_<target> keeps them out of the
    # test list.
    set(filter)
    if(DEFINED PC_TEST_FILTER_${target})
      set(filter TEST_FILTER ${PC_TEST_FILTER_${target}})
    endif()
    gtest_discover_tests(${target} ${filter}
      # Only one variable fits here: the discovery script flattens a list.
      # The sanitizer options come from the environment (.ci/run sets them).
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
