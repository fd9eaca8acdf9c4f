# SPDX-License-Identifier: GPL-3.0-or-later
# One way to register a test of each kind:
#
#   quorvel_test(NAME KIND gtest|qt|script LABEL core|linux|app|heavy
#                [COMMAND program args…]       qt: NAME's target; script: required
#                [ENVIRONMENT VAR=value…]      qt tests run on the offscreen platform
#                [IMAGES]                      needs the images built by build_test_images
#                [FIXTURE name]                needs this other fixture instead
#                [SERIAL "why"]                must not run beside another test
#                [SKIPPABLE "why"]             exit 77 is a skip, for this reason
#                [TIMEOUT seconds])
#
# gtest: NAME is the executable, each of its tests registered on its own.
function(quorvel_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "IMAGES" "KIND;LABEL;SERIAL;SKIPPABLE;TIMEOUT;FIXTURE" "COMMAND;ENVIRONMENT")
  if(NOT ARG_KIND MATCHES "^(gtest|qt|script)$" OR NOT ARG_LABEL)
    message(FATAL_ERROR "quorvel_test(${name}): KIND gtest|qt|script and a LABEL, please")
  endif()
  set(properties LABELS ${ARG_LABEL})
  if(ARG_IMAGES)
    list(APPEND properties FIXTURES_REQUIRED test_images)
  elseif(ARG_FIXTURE)
    list(APPEND properties FIXTURES_REQUIRED ${ARG_FIXTURE})
  endif()
  if(DEFINED ARG_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(DEFINED ARG_SKIPPABLE)
    list(APPEND properties SKIP_RETURN_CODE 77)
  endif()
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  set(environment ${ARG_ENVIRONMENT})
  if(ARG_KIND STREQUAL "qt")
    list(PREPEND environment "QT_QPA_PLATFORM=offscreen")
  endif()

  if(ARG_KIND STREQUAL "gtest")
    if(environment)
      message(FATAL_ERROR "quorvel_test(${name}): gtest executables take no ENVIRONMENT here")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
    return()
  endif()
  set(command ${ARG_COMMAND})
  if(ARG_KIND STREQUAL "qt" AND NOT command)
    set(command ${name})
  endif()
  if(NOT command)
    message(FATAL_ERROR "quorvel_test(${name}): a script test needs its COMMAND")
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES ${properties})
  # Apart, so that the list's semicolons stay inside the one property.
  if(environment)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()
