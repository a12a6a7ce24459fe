# Finds every library the program links; a missing package fails the configure step at once.
find_package(PkgConfig REQUIRED)
find_package(X11 REQUIRED)
find_package(Motif REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Freetype REQUIRED)
find_package(Threads REQUIRED)

if(NOT X11_Xt_FOUND OR NOT X11_Xtst_FOUND)
  message(FATAL_ERROR "libXt and libXtst are required (scripts/install-deps)")
endif()

function(gryvane_find_lib var name)
  find_library(${var} NAMES ${name} PATHS /usr/lib /usr/lib/x86_64-linux-gnu REQUIRED)
endfunction()

# HDF4 "alt" build: the one HDF-EOS and GDAL are linked against.
find_path(HDF4_INCLUDE_DIR hdf/mfhdf.h REQUIRED)
gryvane_find_lib(HDF4_MFHDF_LIB mfhdfalt)
gryvane_find_lib(HDF4_DF_LIB dfalt)
find_path(HDFEOS_INCLUDE_DIR HdfEosDef.h PATHS /usr/include/x86_64-linux-gnu/hdf /usr/include/hdf REQUIRED)
gryvane_find_lib(HDFEOS_LIB hdfeos)
gryvane_find_lib(MINPACK_LIB minpack)
find_path(MINPACK_INCLUDE_DIR minpack.h REQUIRED)
gryvane_find_lib(GEOTIFF_LIB geotiff)
find_path(GEOTIFF_INCLUDE_DIR geotiff/geotiffio.h REQUIRED)
find_library(GCTP_STATIC_LIB NAMES libgctp.a PATHS /usr/lib/x86_64-linux-gnu /usr/lib REQUIRED)
find_path(GCTP_INCLUDE_DIR gctp/cproj.h REQUIRED)

add_library(gryvane_deps INTERFACE)
target_include_directories(gryvane_deps INTERFACE ${HDF4_INCLUDE_DIR} ${MINPACK_INCLUDE_DIR}
                           ${GEOTIFF_INCLUDE_DIR} ${MOTIF_INCLUDE_DIR} ${X11_INCLUDE_DIR})
target_link_libraries(gryvane_deps INTERFACE
  ${HDFEOS_LIB} ${GCTP_STATIC_LIB} ${HDF4_MFHDF_LIB} ${HDF4_DF_LIB}
  ${MINPACK_LIB} ${GEOTIFF_LIB} TIFF::TIFF JPEG::JPEG ZLIB::ZLIB Freetype::Freetype
  ${MOTIF_LIBRARIES} X11::Xt X11::X11 Threads::Threads m)
