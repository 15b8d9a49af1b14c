vardel_add_fuzzer(preferences SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/preferences_fuzz.cpp LIBS vardel_plugin)
