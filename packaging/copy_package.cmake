# After CPack: the package files into the release folder.
file(MAKE_DIRECTORY "${CPACK_RELEASE_DIRECTORY}")
foreach(package ${CPACK_PACKAGE_FILES})
  file(COPY "${package}" DESTINATION "${CPACK_RELEASE_DIRECTORY}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
