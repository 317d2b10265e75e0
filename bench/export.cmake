rubricora_benchmark(bench_export ${CMAKE_CURRENT_SOURCE_DIR}/bench_export.cpp
                    ${CMAKE_CURRENT_SOURCE_DIR}/VariedCards.cpp)
