# cmake -DSOURCE_DIR=<tree> -P tools/check_builds_folders.cmake
# What builds/C/ and builds/D/ hold against what README.md and docs/architecture.md say of
# them: each folder holds its CMakeLists.txt and designer forms (forms/*.ui) only, and both pages
# say so in the same words and nowhere that the folders hold source files. Fails, naming the
# files or the page, when the tree and the pages part.
cmake_minimum_required(VERSION 3.16)
set(claim "`builds/C/` and `builds/D/` hold only the earlier builds' forms, each in the place of the shared form of the same name; every source file is shared.")

set(failures "")
foreach(build C D)
  file(GLOB_RECURSE held RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/builds/${build}/*)
  set(forms 0)
  foreach(f ${held})
    if(f MATCHES "^builds/${build}/forms/[^/]+\\.ui$")
      math(EXPR forms "${forms} + 1")
    elseif(NOT f STREQUAL "builds/${build}/CMakeLists.txt")
      string(APPEND failures "\n  ${f} is neither a form nor the folder's CMakeLists.txt")
    endif()
  endforeach()
  if(forms EQUAL 0)
    string(APPEND failures "\n  builds/${build}/forms holds no form")
  endif()
endforeach()

foreach(page README.md docs/architecture.md)
  file(READ ${SOURCE_DIR}/${page} text)
  # The paragraphs' line breaks fall anywhere: the words are compared with single blanks.
  string(REGEX REPLACE "[ \t\r\n]+" " " words "${text}")
  string(FIND "${words}" "${claim}" at)
  if(at LESS 0)
    string(APPEND failures "\n  ${page} does not say: ${claim}")
  endif()
  if(words MATCHES "builds/[CD]/[^.]*(main-window|source) files")
    string(APPEND failures "\n  ${page} says builds/C or builds/D hold source files: ${CMAKE_MATCH_0}")
  endif()
endforeach()

# (A string, not a list: the description holds a semicolon.)
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "builds/C, builds/D and their description part:${failures}")
endif()
