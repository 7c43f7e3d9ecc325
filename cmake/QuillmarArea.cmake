# One static library per source folder, so that a broken folder does not stop the others from building.
function(quillmar_area name dir)
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# Every folder below tests/<group>/ with .cpp files becomes one GoogleTest program test_<group>_<folder>.
function(quillmar_test_folder group dir)
  file(GLOB _src CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT _src)
    return()
  endif()
  get_filename_component(_leaf ${dir} NAME)
  set(_t test_${group}_${_leaf})
  add_executable(${_t} ${_src})
  target_link_libraries(${_t} PRIVATE quillmar_test_support GTest::gtest GTest::gmock ${ARGN})
  # A folder's own CMakeLists.txt may add links and set QUILLMAR_WHOLE_PROGRAM to run the program
  # as one test (for suites that share one expensive process, such as an office instance).
  set(QUILLMAR_WHOLE_PROGRAM OFF)
  if(EXISTS ${dir}/CMakeLists.txt)
    include(${dir}/CMakeLists.txt)
  endif()
  set(_env "LC_ALL=en_US.UTF-8;LANG=en_US.UTF-8;QT_QPA_PLATFORM=offscreen")
  if(QUILLMAR_WHOLE_PROGRAM)
    add_test(NAME ${_t} COMMAND ${_t})
    set_tests_properties(${_t} PROPERTIES TIMEOUT 1800 LABELS ${group}_${_leaf} ENVIRONMENT "${_env}")
  else()
    gtest_discover_tests(${_t} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 LABELS ${group}_${_leaf}
      ENVIRONMENT "${_env}")
  endif()
endfunction()
