vardel_add_fuzzer(vst3_host SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vst3_host_fuzz.cpp
  LIBS vardel_vst3_framework vardel_plugin vardel_host)
