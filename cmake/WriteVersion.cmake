# cmake -P: writes the build-version header from TEMPLATE to OUTPUT (see OrvexVersion.cmake).
set(ORVEX_BUILD_VERSION "${FALLBACK}")
set(ORVEX_BUILD_COMMIT "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --always --dirty
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE _describe RESULT_VARIABLE _result
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(_result EQUAL 0 AND NOT _describe STREQUAL "")
    set(ORVEX_BUILD_VERSION "${FALLBACK} (${_describe})")
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE _commit RESULT_VARIABLE _result
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(_result EQUAL 0)
    set(ORVEX_BUILD_COMMIT "${_commit}")
  endif()
endif()
# configure_file leaves the file alone when its text is unchanged: no rebuild for nothing.
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
