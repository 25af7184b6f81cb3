# One warning set for every target of the project.
add_library(korvana_warnings INTERFACE)
target_compile_options(korvana_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  $<$<BOOL:${KORVANA_WERROR}>:-Werror>)
