# The floor check of cmake/PemuLayers.cmake on a small tree of its own: arrows pointing down pass, and each kind of
# arrow pointing up stops the configure with a message naming it.
# cmake -DPEMU_SOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -DGENERATOR=<generator> -P LayerCheckTest.cmake

set(tree "${WORK_DIR}/tree")
set(build "${WORK_DIR}/build")

# A floor library per folder, a program in app/ and in cli/, a library of sim/; every arrow points down.
set(base_files
  CMakeLists.txt configurator/link/CMakeLists.txt configurator/operations/CMakeLists.txt configurator/ui/CMakeLists.txt
  configurator/app/CMakeLists.txt cli/CMakeLists.txt sim/CMakeLists.txt
  configurator/link/Link.h configurator/link/Link.cpp configurator/link/LinkPosix.cpp
  configurator/link/LinkWindows.cpp configurator/operations/Op.h configurator/operations/Op.cpp
  configurator/ui/Ui.h configurator/ui/Ui.cpp configurator/app/main.cpp cli/Cli.cpp sim/Sim.cpp sim/SimOwn.h)
set(text_CMakeLists.txt [[
cmake_minimum_required(VERSION 3.25)
project(LayerFixture LANGUAGES CXX)
include(${PEMU_SOURCE_DIR}/cmake/PemuLayers.cmake)
add_library(Qt6::Widgets INTERFACE IMPORTED)
foreach(folder configurator/link configurator/operations configurator/ui configurator/app cli sim)
  add_subdirectory(${folder})
endforeach()
if(EXTRA_LINK)
  string(REPLACE "," ";PRIVATE;" EXTRA_LINK "${EXTRA_LINK}")
  target_link_libraries(${EXTRA_LINK})
endif()
pemu_check_layers()
]])
set(text_configurator/link/CMakeLists.txt
    [[add_library(pemu_link STATIC Link.cpp $<IF:$<PLATFORM_ID:Windows>,LinkWindows.cpp,LinkPosix.cpp>)]])
set(text_configurator/operations/CMakeLists.txt [[
add_library(pemu_operations STATIC Op.cpp)
target_link_libraries(pemu_operations PUBLIC pemu_link)
]])
set(text_configurator/ui/CMakeLists.txt [[
add_library(pemu_ui STATIC Ui.cpp)
target_link_libraries(pemu_ui PUBLIC pemu_operations Qt6::Widgets)
]])
set(text_configurator/app/CMakeLists.txt [[
add_executable(Program main.cpp)
target_link_libraries(Program PRIVATE pemu_ui)
]])
set(text_cli/CMakeLists.txt [[
add_executable(tool Cli.cpp)
target_link_libraries(tool PRIVATE pemu_operations)
]])
set(text_sim/CMakeLists.txt [[
add_library(pemu_sim STATIC Sim.cpp)
target_link_libraries(pemu_sim PUBLIC pemu_link)
]])
set(text_configurator/link/Link.h "#pragma once\n#include <vector>\n#include \"NotOurs.h\"\n")
set(text_configurator/link/Link.cpp "#include \"Link.h\"\n")
set(text_configurator/link/LinkPosix.cpp "#include \"Link.h\"\n")
set(text_configurator/link/LinkWindows.cpp "#include \"Link.h\"\n")
set(text_configurator/operations/Op.h "#pragma once\n#include \"Link.h\"\n")
set(text_configurator/operations/Op.cpp "#include \"Op.h\"\n")
set(text_configurator/ui/Ui.h "#pragma once\n#include \"Op.h\"\n")
set(text_configurator/ui/Ui.cpp "#include \"Ui.h\"\n")
set(text_configurator/app/main.cpp "#include \"Ui.h\"\n")
set(text_cli/Cli.cpp "#include \"Op.h\"\n")
set(text_sim/Sim.cpp "#include \"Link.h\"\n#include \"SimOwn.h\"\n")
set(text_sim/SimOwn.h "#pragma once\n")

# Each case: a file that replaces the base one and a link added ("<target>,<library>"), and what the configure
# must say (empty: it passes).
set(cases downward_arrows_pass header_includes_up other_platform_source_includes_up library_links_up
    program_reaches_past_its_floor widgets_below_ui)
set(downward_arrows_pass_expect "")
set(header_includes_up_file configurator/link/Link.h)
set(header_includes_up_text "#pragma once\n#include \"Op.h\"\n")
set(header_includes_up_expect
    [[configurator/link/Link\.h \(may use up to floor configurator/link\) includes "Op\.h" from configurator/operations \(floor configurator/operations\)]])
set(other_platform_source_includes_up_file configurator/link/LinkWindows.cpp)
set(other_platform_source_includes_up_text "#include \"Ui.h\"\n")
set(other_platform_source_includes_up_expect
    [[configurator/link/LinkWindows\.cpp \(may use up to floor configurator/link\) includes "Ui\.h" from configurator/ui]])
set(library_links_up_link "pemu_link,pemu_operations")
set(library_links_up_expect
    [[pemu_link \(may use up to floor configurator/link\) links pemu_operations \(configurator/operations, floor configurator/operations\)]])
set(program_reaches_past_its_floor_file sim/Sim.cpp)
set(program_reaches_past_its_floor_text "#include \"Ui.h\"\n")
set(program_reaches_past_its_floor_expect
    [[sim/Sim\.cpp \(program folder sim: may use up to floor configurator/remote\) includes "Ui\.h" from configurator/ui]])
set(widgets_below_ui_link "pemu_operations,Qt6::Widgets")
set(widgets_below_ui_expect [[pemu_operations \(may use up to floor configurator/operations\) must not link Qt Widgets]])

set(failed "")
foreach(case IN LISTS cases)
  file(REMOVE_RECURSE "${tree}")
  foreach(name IN LISTS base_files)
    file(WRITE "${tree}/${name}" "${text_${name}}")
  endforeach()
  if(${case}_file)
    file(WRITE "${tree}/${${case}_file}" "${${case}_text}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${tree}" -B "${build}" -G "${GENERATOR}" "-DPEMU_SOURCE_DIR=${PEMU_SOURCE_DIR}"
            "-DEXTRA_LINK=${${case}_link}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # The message wraps nothing, so a whole line is matched; one arrow up is one complaint.
  string(REGEX MATCHALL "\n  [^\n]*(includes|links|must not)[^\n]*" complaints "${output}")
  list(LENGTH complaints complaint_count)
  set(expect "${${case}_expect}")
  if(expect STREQUAL "")
    if(NOT result EQUAL 0)
      string(APPEND failed "${case}: the configure failed:\n${output}\n")
    endif()
  elseif(result EQUAL 0)
    string(APPEND failed "${case}: the configure passed\n")
  elseif(NOT output MATCHES "An arrow points up the floors" OR NOT output MATCHES "${expect}"
         OR NOT complaint_count EQUAL 1)
    string(APPEND failed "${case}: expected one complaint matching\n  ${expect}\ngot:\n${output}\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")

if(failed)
  message(FATAL_ERROR "${failed}")
endif()
