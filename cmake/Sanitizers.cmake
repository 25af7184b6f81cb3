# KORVANA_SANITIZE=address,undefined or thread instruments every target.
if(KORVANA_SANITIZE)
  add_compile_options(-fsanitize=${KORVANA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KORVANA_SANITIZE})
endif()
