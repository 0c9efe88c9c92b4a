# Fixed configuration of the program, generated into zelvo/config.hpp at build time.

set(ZELVO_VERSION "${PROJECT_VERSION}" CACHE STRING "Program version (a semantic version)")
set(ZELVO_APP_SCHEME "zelvo" CACHE STRING "URI scheme the embedded page is served under")
set(ZELVO_IPC_SCHEME "ipc" CACHE STRING "URI scheme the page posts its commands to")
set(ZELVO_IPC_HTTP "http://ipc.localhost" CACHE STRING "Local IPC address named in the security policy")
set(ZELVO_SITE "e-tovrika.gr" CACHE STRING "Domain of the product site (about box)")
set(ZELVO_DOWNLOADS_HOST "downloads.e-tovrika.gr" CACHE STRING "Host of the downloads server")
set(ZELVO_FONT_CSS_HOST "https://fonts.googleapis.com" CACHE STRING "Web-font stylesheet host")
set(ZELVO_FONT_FILE_HOST "https://fonts.gstatic.com" CACHE STRING "Web-font file host")
set(ZELVO_UPDATE_ENDPOINT "" CACHE STRING "Update manifest address (empty: https://<downloads host>/zelvo/update.json)")
set(ZELVO_UPDATE_PUBKEY "" CACHE STRING "Minisign public key of the updates, base64 of the key file (empty: none built in)")

include(${CMAKE_CURRENT_LIST_DIR}/semver.cmake)
zelvo_check_semver("${ZELVO_VERSION}")
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" _core "${ZELVO_VERSION}")
set(ZELVO_VERSION_MAJOR ${CMAKE_MATCH_1})
set(ZELVO_VERSION_MINOR ${CMAKE_MATCH_2})
set(ZELVO_VERSION_PATCH ${CMAKE_MATCH_3})

foreach(scheme ZELVO_APP_SCHEME ZELVO_IPC_SCHEME)
  if(NOT ${scheme} MATCHES "^[a-z][a-z0-9+.-]*$")
    message(FATAL_ERROR "${scheme} \"${${scheme}}\" is not a lower-case URI scheme")
  endif()
endforeach()

if(ZELVO_UPDATE_ENDPOINT STREQUAL "")
  set(ZELVO_UPDATE_ENDPOINT_VALUE "https://${ZELVO_DOWNLOADS_HOST}/zelvo/update.json")
else()
  set(ZELVO_UPDATE_ENDPOINT_VALUE "${ZELVO_UPDATE_ENDPOINT}")
endif()
if(NOT ZELVO_UPDATE_PUBKEY STREQUAL "" AND NOT ZELVO_UPDATE_PUBKEY MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "ZELVO_UPDATE_PUBKEY is not base64")
endif()

# The content-security policy, directive by directive, in this order. Scripts come only from
# files (no inline scripts); styles keep 'unsafe-inline' for KaTeX's inline styles.
set(csp_directives
  "default-src 'self'"
  "script-src 'self' 'unsafe-eval' 'wasm-unsafe-eval' blob:"
  "style-src 'self' 'unsafe-inline' ${ZELVO_FONT_CSS_HOST}"
  "font-src 'self' data: ${ZELVO_FONT_FILE_HOST}"
  "img-src 'self' data: blob:"
  "media-src 'self' blob: data:"
  "connect-src 'self' ${ZELVO_IPC_SCHEME}: ${ZELVO_IPC_HTTP} data: blob:"
  "worker-src 'self' blob:"
  "object-src 'none'"
  "base-uri 'self'")
list(JOIN csp_directives "; " ZELVO_CSP)
# One copy for the development server and the tests (scripts/serve.py reads it).
set(ZELVO_CSP_FILE ${CMAKE_BINARY_DIR}/csp.txt CACHE INTERNAL "the built content-security policy")
file(CONFIGURE OUTPUT ${ZELVO_CSP_FILE} CONTENT "${ZELVO_CSP}\n")

set(ZELVO_GENERATED_INCLUDE ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/config.hpp.in ${ZELVO_GENERATED_INCLUDE}/zelvo/config.hpp @ONLY)
