# The workbook export (.xlsx) against a flushed write of the same bytes.
rubricora_benchmark(bench_xlsx ${CMAKE_CURRENT_SOURCE_DIR}/bench_xlsx.cpp
                    ${CMAKE_CURRENT_SOURCE_DIR}/VariedCards.cpp)
