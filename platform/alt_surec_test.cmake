# The child-process layer's tests against the stand-in browser
# (test_destek/vekil_tarayici.cmake), for every system: the helper is a
# program that ends at once while a child of its own runs.
if(NOT DORVEK_TESTS)
  return()
endif()
add_executable(alt_surec_test_yardimci ${CMAKE_CURRENT_LIST_DIR}/alt_surec_test_yardimci.cpp)
target_link_libraries(alt_surec_test_yardimci PRIVATE platform)
target_compile_definitions(alt_surec_test_yardimci PRIVATE
  DORVEK_VEKIL_TARAYICI="$<TARGET_FILE:vekil_tarayici>")
dorvek_test(NAME alt_surec_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/alt_surec_test.cpp
            LIBS platform nlohmann_json::nlohmann_json $<$<BOOL:${WIN32}>:advapi32>)
add_dependencies(alt_surec_test vekil_tarayici alt_surec_test_yardimci)
target_compile_definitions(alt_surec_test PRIVATE
  DORVEK_VEKIL_TARAYICI="$<TARGET_FILE:vekil_tarayici>"
  DORVEK_ALT_SUREC_YARDIMCI="$<TARGET_FILE:alt_surec_test_yardimci>")
