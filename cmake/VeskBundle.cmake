# The widget's resource bundle, assembled in the build tree: Info.plist, the
# string tables, the fonts and the flag images. Tests find it through
# VESK_BUNDLE (see vesk_tests).
include(${CMAKE_CURRENT_LIST_DIR}/FlagCodes.cmake)

set(VESK_FLAG_CODES_FILE ${PROJECT_SOURCE_DIR}/resources/flags/codes.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VESK_FLAG_CODES_FILE})

# The flag table's stored list, as C++ initialisers of (code, asset name).
vesk_read_flag_codes(vesk_flag_codes ${VESK_FLAG_CODES_FILE})
set(vesk_flag_table "// Generated from resources/flags/codes.txt; edit that file instead.\n")
foreach(code IN LISTS vesk_flag_codes)
  vesk_flag_asset_name(asset ${code})
  string(APPEND vesk_flag_table "{\"${code}\", \"${asset}\"},\n")
endforeach()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/CircleFlagTable.inc CONTENT "${vesk_flag_table}")

set(VESK_BUNDLE_DIR ${PROJECT_BINARY_DIR}/Vesk.bundle)

# JetBrains Mono comes from the Debian package fonts-jetbrains-mono. When it is
# missing the bundle step names the missing files rather than failing here.
find_path(VESK_JETBRAINS_MONO_DIR JetBrainsMono-Regular.ttf
  PATHS /usr/share/fonts/truetype/jetbrains-mono NO_DEFAULT_PATH)
if(VESK_JETBRAINS_MONO_DIR)
  set(vesk_jetbrains_dir ${VESK_JETBRAINS_MONO_DIR})
else()
  set(vesk_jetbrains_dir /usr/share/fonts/truetype/jetbrains-mono)
endif()

# Runs on every build: the step is quick, copies only what changed and so also
# picks up string tables and artwork added since the last configure.
add_custom_target(vesk_bundle ALL
  COMMAND ${CMAKE_COMMAND}
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DBUNDLE_DIR=${VESK_BUNDLE_DIR}
    -DJETBRAINS_MONO_DIR=${vesk_jetbrains_dir}
    -P ${PROJECT_SOURCE_DIR}/cmake/AssembleBundle.cmake
  COMMENT "Assembling the widget bundle in ${VESK_BUNDLE_DIR}"
  VERBATIM)
