# cmake -DZELVO_VERSION=<text> -P semver_case.cmake: fails when the text is not a semantic version.
include(${CMAKE_CURRENT_LIST_DIR}/../../src/shell/semver.cmake)
zelvo_check_semver("${ZELVO_VERSION}")
