# Known false positives of a compiler, silenced for the files that trigger them and for
# that compiler only, so the warning keeps guarding the rest of the code.

# g++ 12 at -O3 (the Release build) reports -Wrestrict inside libstdc++ for plain string
# code: a short literal assigned to a std::string member (`PathSep = "/"`) or
# `"p" + std::to_string(i)`. After inlining it believes the source and destination of
# basic_string's memcpy may overlap by about 2^63 bytes, which no string can: the
# compiler's own bug (GCC PR 105329 and PR 105651, fixed after 12.2), not the code's.
# Should another file hit it, the Release build in CI says which; add it here.
# The files are named relative to the folder whose CMakeLists.txt builds them.
function(quadrivo_no_restrict folder)
  list(TRANSFORM ARGN PREPEND ${CMAKE_SOURCE_DIR}/${folder}/)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_SOURCE_DIR}/${folder}
                              PROPERTIES COMPILE_OPTIONS -Wno-restrict)
endfunction()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  quadrivo_no_restrict(src showlist/load_folder.cpp mainwindow/form1.cpp)
  quadrivo_no_restrict(tests culling_test.cpp stepping_test.cpp trash_gio_test.cpp
                       image_view_test.cpp slideshow_timer_test.cpp set_aside_manager_test.cpp
                       twins_and_undo_test.cpp)
  # Folders only some builds have (Qt, the X11 development files).
  if(TARGET qt_tests)
    quadrivo_no_restrict(tests/qt picture_pipeline_test.cpp)
  endif()
  if(TARGET bench_screen)
    quadrivo_no_restrict(bench/screen bench_screen.cpp)
  endif()
endif()
