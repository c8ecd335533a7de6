# Helpers that give every library, test program and benchmark the same shape.

# pdv_library(<target> [QT] [EXCLUDE <files...>] [DEPS <targets...>])
# One static library from the .cpp files of the calling folder. Headers are
# included from the project root ("platform/currency.h").
function(pdv_library name)
  cmake_parse_arguments(A "QT" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# pdv_tests(<target> [QT_MAIN] [DEPS <targets...>])
# One test program from every *_test.cpp of the calling folder. QT_MAIN links a
# main() that creates a QApplication (offscreen in the tests).
function(pdv_tests name)
  cmake_parse_arguments(A "QT_MAIN" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fixture.cpp)
  add_executable(${name} ${sources} ${helpers})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  if(A_QT_MAIN)
    target_link_libraries(${name} PRIVATE ${A_DEPS} pdv_test_support_qt GTest::gmock)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  else()
    target_link_libraries(${name} PRIVATE ${A_DEPS} pdv_test_support GTest::gmock)
  endif()
  # Under the sanitizers every test finds the leak suppressions itself, whatever folder it runs in.
  set(sanitizer_environment)
  if(PDV_SANITIZE)
    set(sanitizer_environment ENVIRONMENT_MODIFICATION
        "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${sanitizer_environment})
endfunction()

# pdv_benchmark(<target> <source> [DEPS <targets...>])
function(pdv_benchmark name source)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# pdv_reference_data(<program target>)
# Installs the reference data of dfe/data beside the program in the build tree, where ProgramDir() finds it
# ("VUDiIBGE.txt", "ICP-Brasil.pem", "Schemas/"), so a fresh build runs with no setting. Target pdv_reference_data.
function(pdv_reference_data program)
  set(data ${PROJECT_SOURCE_DIR}/dfe/data)
  set(dest ${CMAKE_CURRENT_BINARY_DIR})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/reference_data.stamp)
  file(GLOB schemas CONFIGURE_DEPENDS ${data}/schemas/PL_009_V4/*)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDATA=${data} -DDEST=${dest} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/install_reference_data.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/install_reference_data.cmake ${data}/municipios.csv
            ${data}/icp-brasil/icp-brasil-roots.pem ${data}/icp-brasil/icp-brasil-intermediates.pem ${schemas}
    COMMENT "Installing the reference data beside ${program}"
    VERBATIM)
  add_custom_target(pdv_reference_data ALL DEPENDS ${stamp})
  add_dependencies(${program} pdv_reference_data)
endfunction()
