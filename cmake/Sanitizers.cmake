# KORVANA_SANITIZE=address,undefined or thread instruments every target.
if(KORVANA_SANITIZE)
  add_compile_options(-fsanitize=${KORVANA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KORVANA_SANITIZE})
endif()

# With the fuzz targets, every library carries coverage instrumentation so the
# fuzzer sees the code it drives, not only its own entry point.
if(KORVANA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()
