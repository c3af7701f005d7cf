# The synchronisation's own sources as a library of their own, for the synchronisation tests and
# benchmark, so that they do not pull in the connections window (and what it links) through the
# shared moc object of orvex_connections. Included from tests/synchro/ and bench/synchro/.
include_guard(GLOBAL)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
file(GLOB _synchro_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/connections/Synchro*.cpp ${CMAKE_SOURCE_DIR}/connections/Synchro*.h
  ${CMAKE_SOURCE_DIR}/connections/DialogSynchroSettings.cpp ${CMAKE_SOURCE_DIR}/connections/DialogSynchroSettings.h
  ${CMAKE_SOURCE_DIR}/connections/ProgressBarSynchro.cpp ${CMAKE_SOURCE_DIR}/connections/ProgressBarSynchro.h
  ${CMAKE_SOURCE_DIR}/connections/NetworkPath.cpp ${CMAKE_SOURCE_DIR}/connections/NetworkPath.h)
add_library(orvex_synchro_engine STATIC ${_synchro_sources})
target_link_libraries(orvex_synchro_engine PUBLIC orvex_records orvex_common orvex_ui OpenSSL::Crypto
  Qt5::Core Qt5::Gui Qt5::Widgets)

# The checksum step of orvex_connections needs libcrypto too. Until the connections folder's own
# CMakeLists.txt names it, it is added here (tests/ and bench/ are configured after connections/).
if(TARGET orvex_connections)
  get_target_property(_synchro_connections_type orvex_connections TYPE)
  if(NOT _synchro_connections_type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(orvex_connections PUBLIC OpenSSL::Crypto)
  endif()
endif()
