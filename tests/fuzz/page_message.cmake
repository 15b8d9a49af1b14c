vardel_add_fuzzer(page_message SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/page_message_fuzz.cpp LIBS vardel_plugin)
