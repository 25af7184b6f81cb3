# One warning set for every target of the project.
add_library(korvana_warnings INTERFACE)
target_compile_options(korvana_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  $<$<BOOL:${KORVANA_WERROR}>:-Werror>)

# gcc 12 at -O3 reports an overlapping copy inside libstdc++ for any
# "literal" + std::string, a known false positive of that release's
# -Wrestrict; it says nothing about this code, so gcc 12 goes without it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(korvana_warnings INTERFACE -Wno-restrict)
endif()
