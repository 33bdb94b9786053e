# The Windows bodies of the child process, the temporary folders and the
# root check, for the Windows build of the `platform` library (included once
# that target exists), with the system libraries they call into.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/alt_surec-win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gecici_klasor-win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/yetki-win32.cpp
)
target_link_libraries(platform PRIVATE bcrypt advapi32)
