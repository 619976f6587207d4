find_package(GTest REQUIRED)
include(GoogleTest)

# corvel_add_host_test(<name> SOURCES a.cpp b.cpp LIBS lib... [LOCK <resource>])
# One GoogleTest executable; every test case becomes a CTest test. Cases of executables that
# share a LOCK never run at the same time (e.g. tests that look at every process of the machine).
function(corvel_add_host_test name)
  cmake_parse_arguments(T "" "LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE CORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # One unit for the whole executable (a unity build): its files would each parse and compile
  # the same GoogleTest, JSON and Asio code.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  set(props TIMEOUT 120)
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
