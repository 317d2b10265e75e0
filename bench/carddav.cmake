# The first send of the register to a CardDAV address book and a send with
# nothing changed, beside as many plain PUTs to the same server (radicale on
# 127.0.0.1, as the tests start it).
rubricora_benchmark(bench_carddav ${CMAKE_CURRENT_SOURCE_DIR}/bench_carddav.cpp
                    ${CMAKE_CURRENT_SOURCE_DIR}/VariedCards.cpp
                    ${CMAKE_SOURCE_DIR}/tests/support/Radicale.cpp)
target_include_directories(bench_carddav PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_carddav PRIVATE rubricora_exchange Qt6::Network)
