# SPDX-License-Identifier: GPL-3.0-or-later
# A program Quorvel ships beside itself in libexec/quorvel: staged there in the
# build tree too, so the application and the tests find it as installed.
function(quorvel_add_helper name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${QUORVEL_STAGE_LIBEXEC}")
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quorvel)
endfunction()
