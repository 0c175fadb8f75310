# qv_precompile(<target>): the common Qt headers (cmake/pch.h) compiled once
# for the target. QV_PCH=OFF turns it off (to check that every file includes
# what it uses).
option(QV_PCH "Precompile the common headers" ON)
function(qv_precompile target)
  if(QV_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
  endif()
endfunction()

# qv_library(<name> [DEPS <targets>...])
# Every source of the calling folder becomes the static library qv_<name>;
# new files are picked up without editing any list.
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(qv_${name} STATIC ${_src})
  target_include_directories(qv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(qv_${name} PUBLIC ${ARG_DEPS})
  qv_precompile(qv_${name})
  set_property(GLOBAL APPEND PROPERTY QV_LIBRARIES qv_${name})
endfunction()

# qv_test(<name> [DEPS <targets>...])
# Every source of the calling test folder becomes one GoogleTest executable.
function(qv_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(test_${name} ${_src})
  target_link_libraries(test_${name} PRIVATE qv_testsupport ${ARG_DEPS})
  target_compile_definitions(test_${name} PRIVATE QV_PCH_TESTS)
  qv_precompile(test_${name})
  add_dependencies(test_${name} qv_app_files)
  gtest_discover_tests(test_${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300 LABELS ${name})
endfunction()
