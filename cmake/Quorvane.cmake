# Shared build helpers.

# Tests: one CTest entry per GoogleTest executable (a Wine process start per test case would
# dominate the run). Every executable writes a JUnit XML report that scripts/test.sh sums up.
#   qv_add_gtest(<name> SOURCES ... [LIBS ...] [LOCKS ...] [TIMEOUT s])
function(qv_add_gtest name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LOCKS" ${ARGN})
  if(NOT A_SOURCES)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set(results ${PROJECT_BINARY_DIR}/test-results)
  file(MAKE_DIRECTORY ${results})
  set(report ${results}/${name}.xml)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    set(report "Z:${report}")  # Wine's drive for the Unix root; gtest wants a drive-rooted path
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "GTEST_OUTPUT=xml:${report}")
  if(A_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${A_LOCKS}")
  endif()
  if(A_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
  endif()
endfunction()

# Copies a built target into the installation folder after each build.
function(qv_dist_target target)
  if(QV_DIST_DIR)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_DIST_DIR}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${QV_DIST_DIR}/
      VERBATIM)
  endif()
endfunction()

# Copies a data file into the installation folder (relative sub-folder optional).
function(qv_dist_file src)
  cmake_parse_arguments(A "" "DEST;TARGET" "" ${ARGN})
  if(NOT QV_DIST_DIR)
    return()
  endif()
  set(dest ${QV_DIST_DIR})
  if(A_DEST)
    set(dest ${QV_DIST_DIR}/${A_DEST})
  endif()
  get_filename_component(fname ${src} NAME)
  add_custom_command(OUTPUT ${dest}/${fname}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${dest}/${fname}
    DEPENDS ${src} VERBATIM)
  string(MAKE_C_IDENTIFIER "dist_${A_DEST}_${fname}" tname)
  add_custom_target(${tname} ALL DEPENDS ${dest}/${fname})
endfunction()
