# Search and re-contact windows on large archives, against a raw-scan baseline.
rubricora_benchmark(bench_search ${CMAKE_CURRENT_LIST_DIR}/bench_search.cpp)
