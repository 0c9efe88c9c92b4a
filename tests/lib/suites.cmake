# Registration shared by the suites' CMakeLists.txt.
include_guard(GLOBAL)

# A unittest module run from the project root without writing bytecode:
#   zelvo_unittest(<test name> <module> [RUNNER <command…>] [TIMEOUT <s>] [ENV <NAME=value>…])
# RUNNER goes before python3 (xvfb-run and its options); ENV adds to the test's environment.
function(zelvo_unittest name module)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "TIMEOUT" "RUNNER;ENV")
  add_test(NAME ${name}
           COMMAND ${ARG_RUNNER} python3 -m unittest -v ${module}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  list(APPEND ARG_ENV PYTHONDONTWRITEBYTECODE=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()
