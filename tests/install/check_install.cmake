# Installs the build into a fresh prefix under WORK_DIR and checks what a desktop and a package
# need: the desktop entry, the AppStream metadata and the manual pages pass their validators,
# the icons have their sizes, the changelog names the package's version, and "--help" and
# "--version" answer without a display. Then it starts the installed programs headless, from a
# folder outside the build: each on a one-line script ("quit"), and the installed Sorbentine on
# the installed worked example. Run by ctest as
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -DVERSION=<x.y> -P check_install.cmake
foreach(var BUILD_DIR WORK_DIR VERSION)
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

set(programs Sorbentine SorbentineC SorbentineD)
set(icon_sizes 16 32 48 64 128 256)
set(expected
  share/applications/sorbentine.desktop
  share/metainfo/org.example.sorbentine.metainfo.xml
  share/icons/hicolor/scalable/apps/sorbentine.svg
  share/doc/sorbentine/copyright
  share/doc/sorbentine/changelog.gz
  share/doc/sorbentine/batch.md
  share/sorbentine/example/example.bat
  share/sorbentine/example/refA_metal.dat)
foreach(program ${programs} sorbentine-jobs)
  list(APPEND expected bin/${program} share/man/man1/${program}.1.gz)
endforeach()
foreach(size ${icon_sizes})
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/sorbentine.png)
endforeach()
foreach(f ${expected})
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# The catalogue is read from the programs' resources only; an installed copy would suggest that
# a changed one takes effect.
file(GLOB_RECURSE qm_files ${prefix}/*.qm)
if(qm_files)
  message(FATAL_ERROR "a translation catalogue is installed, which the programs never read: ${qm_files}")
endif()

# run_tool(<what> <command>...): the command must end with status 0 and write nothing to stderr.
function(run_tool what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc STREQUAL "0" OR NOT err STREQUAL "")
    message(FATAL_ERROR "${what}: status ${rc}\n${out}${err}")
  endif()
endfunction()
foreach(tool desktop-file-validate appstreamcli man gzip)
  find_program(tool_path ${tool} NO_CACHE)
  if(NOT tool_path)
    message(FATAL_ERROR "${tool} is not installed (tools/setup.sh installs it)")
  endif()
  unset(tool_path)
endforeach()
run_tool("desktop-file-validate" desktop-file-validate ${prefix}/share/applications/sorbentine.desktop)
run_tool("appstreamcli validate" appstreamcli validate --no-net
         ${prefix}/share/metainfo/org.example.sorbentine.metainfo.xml)
set(ENV{MANWIDTH} 80)
foreach(program ${programs} sorbentine-jobs)
  run_tool("man -l ${program}.1.gz" man --warnings -E UTF-8 -l ${prefix}/share/man/man1/${program}.1.gz)
endforeach()

# A PNG's width and height are the two 32-bit big-endian numbers after the IHDR tag.
foreach(size ${icon_sizes})
  set(png ${prefix}/share/icons/hicolor/${size}x${size}/apps/sorbentine.png)
  file(READ ${png} header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 24 8 tag)
  string(SUBSTRING "${header}" 32 8 width)
  string(SUBSTRING "${header}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT tag STREQUAL "49484452" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${png} is not a ${size} x ${size} PNG (${width} x ${height})")
  endif()
endforeach()

execute_process(COMMAND gzip -dc ${prefix}/share/doc/sorbentine/changelog.gz
                OUTPUT_VARIABLE changelog RESULT_VARIABLE rc)
string(FIND "${changelog}" "sorbentine (${VERSION}) " at)
if(NOT rc EQUAL 0 OR NOT at EQUAL 0)
  message(FATAL_ERROR "the changelog does not begin with the version ${VERSION}:\n${changelog}")
endif()

# "--help" and "--version" without any display: no DISPLAY, no Wayland, no QT_QPA_PLATFORM.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})
foreach(program ${programs})
  foreach(option --help --version)
    execute_process(COMMAND ${prefix}/bin/${program} ${option} WORKING_DIRECTORY ${WORK_DIR}/run TIMEOUT 20
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc STREQUAL "0" OR NOT err STREQUAL "")
      message(FATAL_ERROR "${program} ${option} without a display: status ${rc}\n${out}${err}")
    endif()
    if(option STREQUAL "--help")
      set(starts "Usage: ${program} [-c|-config FILE] [-d DATADIR] [-br BATCHDIR] [-showA2B 0|1] [-e] [-b BATCHFILE] [-x]\n")
      set(holds "  -e                     English interface (no translation)\n"
                "User's guide: the manual page ${program}(1)")
    else()
      set(starts "${program} ${VERSION}\n")
      set(holds "MIT")
    endif()
    string(FIND "${out}" "${starts}" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "${program} ${option} does not begin with \"${starts}\":\n${out}")
    endif()
    foreach(text ${holds})
      string(FIND "${out}" "${text}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "${program} ${option} lacks \"${text}\":\n${out}")
      endif()
    endforeach()
    # Output that cannot be written is a failure, not a success.
    execute_process(COMMAND ${prefix}/bin/${program} ${option} TIMEOUT 20 OUTPUT_FILE /dev/full
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc STREQUAL "1" OR err STREQUAL "")
      message(FATAL_ERROR "${program} ${option} into a full device: status ${rc}, ${err}")
    endif()
  endforeach()
endforeach()

# The runner answers "--help" and "--version" without a display too, and fails on a full device.
foreach(option --help --version)
  execute_process(COMMAND ${prefix}/bin/sorbentine-jobs ${option} WORKING_DIRECTORY ${WORK_DIR}/run TIMEOUT 20
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(option STREQUAL "--help")
    set(starts "usage: sorbentine-jobs COMMAND [OPTIONS]\n")
  else()
    set(starts "sorbentine-jobs ${VERSION}\n")
  endif()
  string(FIND "${out}" "${starts}" at)
  if(NOT rc STREQUAL "0" OR NOT err STREQUAL "" OR NOT at EQUAL 0)
    message(FATAL_ERROR "sorbentine-jobs ${option}: status ${rc}\n${out}${err}")
  endif()
  execute_process(COMMAND ${prefix}/bin/sorbentine-jobs ${option} TIMEOUT 20 OUTPUT_FILE /dev/full
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc STREQUAL "1" OR err STREQUAL "")
    message(FATAL_ERROR "sorbentine-jobs ${option} into a full device: status ${rc}, ${err}")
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
# The installed runner starts the installed program beside it.
file(WRITE ${WORK_DIR}/run/jobs.tsv "stack\nstacks/one\n")
execute_process(COMMAND ${prefix}/bin/sorbentine-jobs run --script quit.bat --list jobs.tsv --out jobs
                WORKING_DIRECTORY ${WORK_DIR}/run TIMEOUT 120 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${WORK_DIR}/run/jobs/summary.tsv summary)
if(NOT rc STREQUAL "0" OR NOT summary MATCHES "\n0\tone\t0\t")
  message(FATAL_ERROR "the installed sorbentine-jobs on a one-task list: ${rc}\n${out}${err}\n${summary}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
