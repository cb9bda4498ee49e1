# Run at install time: the man pages and the menu entry with the real
# installed paths in them, the pages compressed as Debian keeps them
# (gzip -9n: no name, no time stamp).
set(FULL_DATADIR "${CMAKE_INSTALL_PREFIX}/${datadir}")
file(MAKE_DIRECTORY "${stage_dir}")

function(stage_text source out)
  file(READ "${source_dir}/${source}" text)
  string(CONFIGURE "${text}" text @ONLY)
  file(WRITE "${stage_dir}/${out}" "${text}")
endfunction()

function(stage_gzip name)
  execute_process(COMMAND gzip -9nf "${stage_dir}/${name}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip of ${name} failed")
  endif()
endfunction()

foreach(page scroller.6 scroller-record.1 font-tool.1)
  stage_text(man/${page}.in ${page})
  stage_gzip(${page})
  string(REGEX MATCH "[0-9]+$" section "${page}")
  file(INSTALL "${stage_dir}/${page}.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${mandir}/man${section}")
endforeach()

stage_text(scroller.desktop.in scroller.desktop)
file(INSTALL "${stage_dir}/scroller.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/${datadir}/applications")
