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

# The build's one version number: the model database's "ProductVersion", which the update check
# compares and the version resources, the manifest and the installer repeat.
function(qv_read_version dat)
  file(STRINGS ${dat} line REGEX "^ProductVersion=[0-9]+\\.[0-9]+\\.[0-9]+" LIMIT_COUNT 1)
  if(NOT line MATCHES "=([0-9]+)\\.([0-9]+)\\.([0-9]+)")
    message(FATAL_ERROR "${dat}: no ProductVersion=major.minor.build")
  endif()
  set(QV_VERSION_MAJOR ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(QV_VERSION_MINOR ${CMAKE_MATCH_2} PARENT_SCOPE)
  set(QV_VERSION_PATCH ${CMAKE_MATCH_3} PARENT_SCOPE)
  set(QV_VERSION ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3} PARENT_SCOPE)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dat})
endfunction()

# A version resource for a shipped executable or DLL.
function(qv_version_resource target)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(QV_FILE_TYPE VFT_APP)
    set(QV_FILE_NAME ${target}.exe)
  elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    set(QV_FILE_TYPE VFT_DLL)
    set(QV_FILE_NAME ${target}.dll)
  else()
    return()
  endif()
  set(QV_FILE_BASE ${target})
  set(descriptions
      "Quorvane=Quorvane GPU tuning and hardware monitoring"
      "Tamblin=Quorvane foundation library"
      "Vistrel=Quorvane skin engine"
      "Lingrel=Quorvane localization library"
      "Pelhar=Quorvane hardware abstraction library"
      "Doskor=Quorvane driver access library")
  set(QV_FILE_DESCRIPTION "Quorvane ${target}")
  foreach(entry ${descriptions})
    if(entry MATCHES "^${target}=(.*)$")
      set(QV_FILE_DESCRIPTION "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# Puts a built program or library into a folder of the installation after each build, without
# its debug sections: they are part of a MinGW image, so Wine reads them (tens of megabytes in a
# debug build) at every process start. The copy in the build's bin folder keeps them for Wine's
# debugger and the unit tests.
function(qv_dist_binary target dest)
  if(CMAKE_STRIP)
    set(put ${CMAKE_STRIP} --strip-debug -o ${dest}/$<TARGET_FILE_NAME:${target}> $<TARGET_FILE:${target}>)
  else()
    set(put ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${dest}/)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
    COMMAND ${put}
    VERBATIM)
endfunction()

# Copies a built target into the installation folder after each build; everything shipped gets a
# version resource.
function(qv_dist_target target)
  qv_version_resource(${target})
  set_property(GLOBAL APPEND PROPERTY QV_DIST_TARGETS ${target})
  if(QV_DIST_DIR)
    qv_dist_binary(${target} ${QV_DIST_DIR})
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
  set_property(GLOBAL APPEND PROPERTY QV_DIST_TARGETS ${tname})
endfunction()
