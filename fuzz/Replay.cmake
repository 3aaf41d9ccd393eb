# Included by tests/CMakeLists.txt: every fuzz target also builds in the normal build, linked
# with fuzz/FuzzReplay.cpp into <target>_replay, which runs it over its seeds; each is the test
# fuzz.<target>_replay (and, where the target reads numbers from text, its decimal-comma twin).
# The libFuzzer build (tools/fuzz.sh) stays for fuzzing; these keep the targets building and
# their seeds passing on every change.
file(GLOB SORBENTINE_FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/fuzz_*.cpp)
# The seeds of each target, as tools/fuzz.sh gives them to libFuzzer.
set(SORBENTINE_FUZZ_SEEDS_fuzz_tiffdata ${CMAKE_SOURCE_DIR}/tests/data/images)
list(APPEND SORBENTINE_NUMBER_TESTS fuzz_batch_replay fuzz_config_replay fuzz_energyref_replay
     fuzz_shiftmap_replay fuzz_spectrum_replay fuzz_textimage_replay fuzz_hdrheader_replay)
foreach(src ${SORBENTINE_FUZZ_TARGETS})
  get_filename_component(target ${src} NAME_WE)
  set(seeds ${SORBENTINE_FUZZ_SEEDS_${target}})
  if(NOT seeds)
    string(REGEX REPLACE "^fuzz_" "" short ${target})
    set(seeds ${CMAKE_SOURCE_DIR}/fuzz/corpus/${short})
  endif()
  sorbentine_test(${target}_replay fuzz ${src} SorbentineGui)
  target_sources(${target}_replay PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/FuzzReplay.cpp)
  # The library's own definitions too, so that its precompiled header fits the target.
  target_compile_definitions(${target}_replay PRIVATE FUZZ_SEEDS="${seeds}" SORBENTINE_VERSION="${PROJECT_VERSION}")
  set_target_properties(${target}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endforeach()
