# What a cross build of the Windows deliverable needs beyond the toolchain file.

# The module and the test programs carry the C++ runtime, libgcc and winpthread inside: a
# Windows machine has only its system DLLs.
add_link_options(-static)

# M_PI and friends, which glibc offers by default and the Windows C headers only on request.
add_compile_definitions(_USE_MATH_DEFINES)

# No Google Benchmark for Windows in Debian's archive; the benchmarks run on Linux.
set(VARDEL_BENCH OFF)

# nlohmann-json is header-only. Its Debian package points at /usr/include, which holds the build
# machine's C library and must stay out of a cross build: offer the one folder through a link.
set(vardel_json_root ${CMAKE_BINARY_DIR}/cross/nlohmann_json)
file(MAKE_DIRECTORY ${vardel_json_root}/include)
if(NOT EXISTS ${vardel_json_root}/include/nlohmann)
  file(CREATE_LINK /usr/include/nlohmann ${vardel_json_root}/include/nlohmann SYMBOLIC)
endif()
file(WRITE ${vardel_json_root}/nlohmann_jsonConfig.cmake "\
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES \${CMAKE_CURRENT_LIST_DIR}/include)
endif()
")
file(WRITE ${vardel_json_root}/nlohmann_jsonConfigVersion.cmake "\
set(PACKAGE_VERSION 3)
set(PACKAGE_VERSION_COMPATIBLE TRUE)
")
set(nlohmann_json_DIR ${vardel_json_root} CACHE PATH "" FORCE)

# vardel_add_googletest(): GoogleTest and GoogleMock built from the sources Debian ships, with
# the targets find_package(GTest) would give.
function(vardel_add_googletest)
  if(TARGET GTest::gtest)
    return()
  endif()
  # Their code is not ours: our warning flags (and -Werror) stay out of it.
  get_property(options DIRECTORY PROPERTY COMPILE_OPTIONS)
  set_property(DIRECTORY PROPERTY COMPILE_OPTIONS "")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set_property(DIRECTORY PROPERTY COMPILE_OPTIONS "${options}")
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endfunction()
