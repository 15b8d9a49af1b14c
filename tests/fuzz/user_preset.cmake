vardel_add_fuzzer(user_preset SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/user_preset_fuzz.cpp LIBS vardel_plugin)
