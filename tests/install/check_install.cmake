# Installs the build into a fresh prefix under WORK_DIR and starts the installed programs
# headless, from a folder outside the build: each on a one-line script ("quit"), and the
# installed Sorbentine on the installed worked example. Run by ctest as
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -P check_install.cmake
foreach(var BUILD_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/run)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}): ${err}")
endif()

foreach(f bin/Sorbentine bin/SorbentineC bin/SorbentineD
          share/sorbentine/translations/Sorbentine_ja_JP.qm
          share/applications/sorbentine.desktop
          share/icons/hicolor/scalable/apps/sorbentine.svg
          share/sorbentine/example/example.bat
          share/sorbentine/example/refA_metal.dat)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# Every debug line of the started programs goes to their log file in this data folder.
set(ENV{XDG_DATA_HOME} ${WORK_DIR}/data)
set(ENV{QT_QPA_PLATFORM} offscreen)

file(WRITE ${WORK_DIR}/run/quit.bat "quit\n")
foreach(program Sorbentine SorbentineC SorbentineD)
  execute_process(COMMAND ${prefix}/bin/${program} -e -b quit.bat -x
                  WORKING_DIRECTORY ${WORK_DIR}/run TIMEOUT 60 RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "installed ${program} on a one-line script: ${rc}")
  endif()
  if(NOT EXISTS ${WORK_DIR}/data/${program}/debug.log)
    message(FATAL_ERROR "installed ${program} wrote no log file")
  endif()
endforeach()

# The worked example, run where it was installed, ends without one failure.
file(READ ${prefix}/share/sorbentine/example/example.bat script)
file(WRITE ${WORK_DIR}/run/example.bat "${script}\nquit\n")
file(REMOVE ${WORK_DIR}/data/Sorbentine/debug.log)
execute_process(COMMAND ${prefix}/bin/Sorbentine -e -b ${WORK_DIR}/run/example.bat -x
                WORKING_DIRECTORY ${prefix}/share/sorbentine/example TIMEOUT 120 RESULT_VARIABLE rc
                OUTPUT_QUIET ERROR_QUIET)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "installed Sorbentine on the installed example: ${rc}")
endif()
file(READ ${WORK_DIR}/data/Sorbentine/debug.log log)
foreach(failure "Can not open" "Can't open :" "Not an image file" "Err: " "needs the")
  string(FIND "${log}" "${failure}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the example reported a failure (${failure}):\n${log}")
  endif()
endforeach()
string(FIND "${log}" "echo --- done" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the example did not reach its end:\n${log}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
