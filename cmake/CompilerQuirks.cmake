# Known false positives of a compiler, silenced for the files that trigger them and for
# that compiler only, so the warning keeps guarding the rest of the code.

# g++ 12 at -O3 (the Release build) reports -Wrestrict inside libstdc++ for plain string
# code: a short literal assigned to a std::string member (`PathSep = "/"`) or
# `"p" + std::to_string(i)`. After inlining it believes the source and destination of
# basic_string's memcpy may overlap by about 2^63 bytes, which no string can: the
# compiler's own bug (GCC PR 105329 and PR 105651, fixed after 12.2), not the code's.
# Should another file hit it, the Release build in CI says which; add it here.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set_source_files_properties(
    ${CMAKE_SOURCE_DIR}/src/showlist/load_folder.cpp
    ${CMAKE_SOURCE_DIR}/src/mainwindow/form1.cpp
    DIRECTORY ${CMAKE_SOURCE_DIR}/src
    PROPERTIES COMPILE_OPTIONS -Wno-restrict)
  set_source_files_properties(
    ${CMAKE_SOURCE_DIR}/tests/culling_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/stepping_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/trash_gio_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/image_view_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/slideshow_timer_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/set_aside_manager_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/twins_and_undo_test.cpp
    DIRECTORY ${CMAKE_SOURCE_DIR}/tests
    PROPERTIES COMPILE_OPTIONS -Wno-restrict)
  if(TARGET qt_tests)
    set_source_files_properties(
      ${CMAKE_SOURCE_DIR}/tests/qt/picture_pipeline_test.cpp
      DIRECTORY ${CMAKE_SOURCE_DIR}/tests/qt
      PROPERTIES COMPILE_OPTIONS -Wno-restrict)
  endif()
  if(TARGET bench_screen)
    set_source_files_properties(
      ${CMAKE_SOURCE_DIR}/bench/screen/bench_screen.cpp
      DIRECTORY ${CMAKE_SOURCE_DIR}/bench/screen
      PROPERTIES COMPILE_OPTIONS -Wno-restrict)
  endif()
endif()
