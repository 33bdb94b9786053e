# A stand-in for the browser on the DevTools pipe, for the child-process
# layer's tests; its system part is chosen here.
if(WIN32)
  add_executable(vekil_tarayici ${CMAKE_CURRENT_LIST_DIR}/vekil_tarayici.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/vekil_tarayici-win32.cpp)
  target_link_libraries(vekil_tarayici PRIVATE shell32)
else()
  add_executable(vekil_tarayici ${CMAKE_CURRENT_LIST_DIR}/vekil_tarayici.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/vekil_tarayici-posix.cpp)
endif()
target_link_libraries(vekil_tarayici PRIVATE nlohmann_json::nlohmann_json)
