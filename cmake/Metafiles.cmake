# The Debian libraries that read company logos drawn as metafiles:
# libemf2svg (EMF to SVG), libUEMF (its record checks, and the test fixtures'
# writer) and libwmflite (libwmf's WMF player, without its font machinery).
# None ships a CMake package; libwmf's headers include FreeType's.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)

find_path(EMF2SVG_INCLUDE_DIR emf2svg.h REQUIRED)
find_library(EMF2SVG_LIBRARY emf2svg REQUIRED)
find_path(UEMF_INCLUDE_DIR uemf.h REQUIRED)
find_library(UEMF_LIBRARY uemf REQUIRED)
find_path(WMF_INCLUDE_DIR libwmf/api.h REQUIRED)
find_library(WMFLITE_LIBRARY wmflite REQUIRED)

add_library(Metafiles::emf2svg INTERFACE IMPORTED)
target_include_directories(Metafiles::emf2svg INTERFACE ${EMF2SVG_INCLUDE_DIR})
target_link_libraries(Metafiles::emf2svg INTERFACE ${EMF2SVG_LIBRARY})

add_library(Metafiles::uemf INTERFACE IMPORTED)
target_include_directories(Metafiles::uemf INTERFACE ${UEMF_INCLUDE_DIR})
target_link_libraries(Metafiles::uemf INTERFACE ${UEMF_LIBRARY})

add_library(Metafiles::wmflite INTERFACE IMPORTED)
target_include_directories(Metafiles::wmflite INTERFACE ${WMF_INCLUDE_DIR})
target_link_libraries(Metafiles::wmflite INTERFACE ${WMFLITE_LIBRARY} PkgConfig::FREETYPE)
