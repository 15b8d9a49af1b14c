vardel_add_fuzzer(state_chunk SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/state_chunk_fuzz.cpp LIBS vardel_plugin)
