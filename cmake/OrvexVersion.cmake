# The build's version for the About dialog and the campaign reports, in a generated header
# (orvex/BuildVersion.h): the project's version with `git describe` of the source tree, and its
# commit, when git and its history are there.
# The header is written again at every build and touched only when the text changes.
set(ORVEX_VERSION_DIR ${CMAKE_BINARY_DIR}/generated)
set(_orvex_version_args -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${ORVEX_VERSION_DIR}/orvex/BuildVersion.h
  -DTEMPLATE=${CMAKE_SOURCE_DIR}/cmake/BuildVersion.h.in -DFALLBACK=${PROJECT_VERSION})
# Once now, so the header exists before the first build step needs it.
execute_process(COMMAND ${CMAKE_COMMAND} ${_orvex_version_args} -P ${CMAKE_SOURCE_DIR}/cmake/WriteVersion.cmake)
add_custom_target(orvex_version_header
  COMMAND ${CMAKE_COMMAND} ${_orvex_version_args} -P ${CMAKE_SOURCE_DIR}/cmake/WriteVersion.cmake
  BYPRODUCTS ${ORVEX_VERSION_DIR}/orvex/BuildVersion.h
  COMMENT "Build version")
add_library(orvex_version INTERFACE)
target_include_directories(orvex_version INTERFACE ${ORVEX_VERSION_DIR})
add_dependencies(orvex_version orvex_version_header)
