# Assembles the widget bundle (run with cmake -P from the vesk_bundle target):
#
#   <BUNDLE_DIR>/Info.plist                     resources/Info.plist, when present
#   <BUNDLE_DIR>/<lang>.lproj/...               every resources/<lang>.lproj folder
#   <BUNDLE_DIR>/Fonts/GolosText_<weight>.ttf   400Regular 500Medium 600SemiBold 700Bold
#   <BUNDLE_DIR>/Fonts/JetBrainsMono-<w>.ttf    Regular Medium SemiBold
#   <BUNDLE_DIR>/Flags/flag_<code>.svg          one per code of resources/flags/codes.txt
#
# A flag's artwork is our own resources/flags/<code>.svg when there is one,
# else the circle-flags package's flags/<code>.svg (code in lower case, "-"
# kept). Files are copied only when they changed, and anything else found in
# the bundle is removed, so the bundle always mirrors the sources exactly.
#
# Inputs: SOURCE_DIR, BUNDLE_DIR, JETBRAINS_MONO_DIR.
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE_DIR BUNDLE_DIR JETBRAINS_MONO_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "AssembleBundle.cmake needs -D${var}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/FlagCodes.cmake)

set(resources ${SOURCE_DIR}/resources)
set(golos ${resources}/node_modules/@expo-google-fonts/golos-text)
set(package_flags ${resources}/node_modules/circle-flags/flags)

# Pairs of (path inside the bundle, source file).
set(wanted "")
set(missing "")
macro(want relative source)
  if(EXISTS "${source}" AND NOT IS_DIRECTORY "${source}")
    list(APPEND wanted "${relative}" "${source}")
  else()
    list(APPEND missing "${relative} (from ${source})")
  endif()
endmacro()

if(EXISTS ${resources}/Info.plist)
  want(Info.plist ${resources}/Info.plist)
endif()
file(GLOB lprojs LIST_DIRECTORIES true RELATIVE ${resources} ${resources}/*.lproj)
foreach(lproj IN LISTS lprojs)
  if(IS_DIRECTORY ${resources}/${lproj})
    file(GLOB_RECURSE files RELATIVE ${resources} ${resources}/${lproj}/*)
    foreach(file IN LISTS files)
      want(${file} ${resources}/${file})
    endforeach()
  endif()
endforeach()

foreach(weight 400Regular 500Medium 600SemiBold 700Bold)
  want(Fonts/GolosText_${weight}.ttf ${golos}/${weight}/GolosText_${weight}.ttf)
endforeach()
foreach(weight Regular Medium SemiBold)
  want(Fonts/JetBrainsMono-${weight}.ttf ${JETBRAINS_MONO_DIR}/JetBrainsMono-${weight}.ttf)
endforeach()

vesk_read_flag_codes(codes ${resources}/flags/codes.txt)
foreach(code IN LISTS codes)
  vesk_flag_asset_name(asset ${code})
  string(TOLOWER "${code}" lower)
  if(EXISTS ${resources}/flags/${lower}.svg)
    want(Flags/${asset}.svg ${resources}/flags/${lower}.svg)
  else()
    want(Flags/${asset}.svg ${package_flags}/${lower}.svg)
  endif()
endforeach()

if(missing)
  list(JOIN missing "\n  " listed)
  message(FATAL_ERROR "The widget bundle lacks these files (run scripts/setup.sh):\n  ${listed}")
endif()

set(kept "")
while(wanted)
  list(POP_FRONT wanted relative source)
  get_filename_component(folder ${BUNDLE_DIR}/${relative} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${source} ${BUNDLE_DIR}/${relative} ONLY_IF_DIFFERENT)
  list(APPEND kept ${BUNDLE_DIR}/${relative})
endwhile()

file(GLOB_RECURSE present LIST_DIRECTORIES false ${BUNDLE_DIR}/*)
foreach(file IN LISTS present)
  if(NOT file IN_LIST kept)
    file(REMOVE ${file})
  endif()
endforeach()
# Folders left empty by that (a language folder that is gone), deepest first.
file(GLOB_RECURSE folders LIST_DIRECTORIES true ${BUNDLE_DIR}/*)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${folder})
    file(GLOB entries ${folder}/*)
    if(NOT entries)
      file(REMOVE_RECURSE ${folder})
    endif()
  endif()
endforeach()
