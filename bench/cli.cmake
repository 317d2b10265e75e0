# rubricora-cli's search, export and verify against the same work done by the
# windows.
rubricora_benchmark(bench_cli ${CMAKE_CURRENT_SOURCE_DIR}/bench_cli.cpp
                    ${CMAKE_CURRENT_SOURCE_DIR}/VariedCards.cpp)
target_link_libraries(bench_cli PRIVATE rubricora_cli)
