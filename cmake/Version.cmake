# The version every executable prints comes from project(VERSION) alone.
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in
  ${PROJECT_BINARY_DIR}/generated/korvana/Version.h @ONLY)
add_library(korvana_version INTERFACE)
target_include_directories(korvana_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
