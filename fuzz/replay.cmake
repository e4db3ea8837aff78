# Replays the committed seed corpora through the fuzz targets as ordinary
# tests, with the normal compiler and without libFuzzer.
foreach(name fuzz_vr9frameread fuzz_vr7packread fuzz_cioconnection)
    add_executable(${name}_replay
        ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/replaymain.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzzcheck.h)
    target_link_libraries(${name}_replay PRIVATE vorannetwork)
    add_test(NAME ${name}_replay COMMAND ${name}_replay ${CMAKE_CURRENT_LIST_DIR}/corpus/${name})
endforeach()
