# The module the Windows tests load: QXSwitch.ax built with its lock order
# checked (QX_CHECK_LOCKS: each lock records its holder, ASSERT_HELD and
# ASSERT_NOT_HELD trap with the lock and the line on standard error). It lies
# in bin/checked with the tag editor beside it, as the shipped module lies
# beside its editor; bin/QXSwitch.ax stays the Release module that the setup
# ships and the benches measure.
option(QX_CHECK_LOCKS "Tests load a copy of the module with its lock order checked" ON)
if(NOT QX_CHECK_LOCKS)
  return()
endif()

qx_static_library(qxkitchecked platform/*.cpp)
target_link_libraries(qxkitchecked PUBLIC ${QX_SYSTEM_LIBS})
target_compile_options(qxkitchecked PRIVATE -Os -fno-exceptions -fno-asynchronous-unwind-tables
                                            -ffunction-sections -fdata-sections)
target_compile_definitions(qxkitchecked PRIVATE QX_CHECK_LOCKS)

qx_add_module(QXSwitchChecked KIT qxkitchecked)
target_compile_definitions(QXSwitchChecked PRIVATE QX_CHECK_LOCKS)
set_target_properties(QXSwitchChecked PROPERTIES OUTPUT_NAME QXSwitch
                      LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin/checked"
                      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin/checked"
                      ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/checked")
# The module starts the editor from its own folder.
add_dependencies(QXSwitchChecked qxavilng)
add_custom_command(TARGET QXSwitchChecked POST_BUILD
  COMMAND "${CMAKE_COMMAND}" -E copy_if_different "$<TARGET_FILE:qxavilng>" "${CMAKE_BINARY_DIR}/bin/checked/")
