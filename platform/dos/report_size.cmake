# Prints the size of the .COM file and fails the build when it reaches LIMIT.
file(SIZE ${FILE} size)
get_filename_component(name ${FILE} NAME)
if(size GREATER_EQUAL LIMIT)
  message(FATAL_ERROR "${name} is ${size} bytes: it must stay under ${LIMIT}")
endif()
message("${name}: ${size} bytes (limit ${LIMIT})")
