# qv_precompile(<target> [TESTS]): the common Qt headers (cmake/pch.h),
# compiled once for all libraries and once for all tests (with GoogleTest), and
# reused by every target of its kind. QV_PCH=OFF turns it off (to check that
# every file includes what it uses).
option(QV_PCH "Precompile the common headers" ON)

# The target that compiles the headers for others to reuse. GCC takes a
# precompiled header only where every macro defined while compiling it is
# defined alike, so it sees the Qt modules' headers but only QtCore's macros,
# which every target has.
function(_qv_pch_target name kind)
  if(kind STREQUAL "EXECUTABLE")
    add_executable(${name} ${CMAKE_BINARY_DIR}/qv_pch_stub.cpp)
  else()
    add_library(${name} STATIC ${CMAKE_BINARY_DIR}/qv_pch_stub.cpp)
  endif()
  target_link_libraries(${name} PRIVATE Qt6::Core ${ARGN})
  foreach(module Gui Widgets Sql PrintSupport)
    target_include_directories(
      ${name} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
endfunction()

if(QV_PCH)
  # Position-independent code as a static library for the libraries, as an
  # executable for the tests.
  file(WRITE ${CMAKE_BINARY_DIR}/qv_pch_stub.cpp "int main() { return 0; }\n")
  _qv_pch_target(qv_pch LIBRARY)
endif()

function(qv_precompile target)
  cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
  if(NOT QV_PCH)
    return()
  endif()
  if(ARG_TESTS)
    if(NOT TARGET qv_pch_tests)
      _qv_pch_target(qv_pch_tests EXECUTABLE GTest::gtest)
      target_compile_definitions(qv_pch_tests PRIVATE QV_PCH_TESTS)
    endif()
    target_precompile_headers(${target} REUSE_FROM qv_pch_tests)
  else()
    target_precompile_headers(${target} REUSE_FROM qv_pch)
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
  qv_precompile(test_${name} TESTS)
  add_dependencies(test_${name} qv_app_files)
  gtest_discover_tests(test_${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300 LABELS ${name})
endfunction()
