# Replays the committed seed corpora through the fuzz targets as ordinary
# tests, with the normal compiler and without libFuzzer.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
foreach(entry ${VR_FUZZ_TARGETS})
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 name)
    list(GET entry 1 library)
    add_executable(${name}_replay
        ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/replaymain.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzzcheck.h)
    target_link_libraries(${name}_replay PRIVATE ${library})
    add_test(NAME ${name}_replay COMMAND ${name}_replay ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
endforeach()
