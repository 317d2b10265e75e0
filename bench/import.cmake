# The import of customers from a CSV file, against writing the same bytes.
rubricora_benchmark(bench_import ${CMAKE_CURRENT_SOURCE_DIR}/bench_import.cpp
                    ${CMAKE_CURRENT_SOURCE_DIR}/VariedCards.cpp)
target_link_libraries(bench_import PRIVATE rubricora_cli)
