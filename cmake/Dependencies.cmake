# Finds every library the program and its benchmarks link; a missing package fails the configure step at once.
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
# Whole deflate streams of grid data sets, inflated in one call.
gryvane_find_lib(DEFLATE_LIB deflate)
find_path(DEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
find_path(MINPACK_INCLUDE_DIR minpack.h REQUIRED)
gryvane_find_lib(GEOTIFF_LIB geotiff)
find_path(GEOTIFF_INCLUDE_DIR geotiff/geotiffio.h REQUIRED)
find_library(GCTP_STATIC_LIB NAMES libgctp.a PATHS /usr/lib/x86_64-linux-gnu /usr/lib REQUIRED)
find_path(GCTP_INCLUDE_DIR gctp/cproj.h REQUIRED)

# GCTP keeps one state per projection in file statics, so one linked copy holds one
# state. Renamed copies of the static archive give independent states: suffix FR for the
# input file's grid, IC for the earth icons. Every globally defined symbol is renamed,
# references between GCTP's own files included, so each copy is self-contained.
set(GCTP_COPY_DIR ${CMAKE_BINARY_DIR}/gctp)
set(GCTP_COPY_LIBS)
foreach(suffix FR IC)
  set(syms ${GCTP_COPY_DIR}/${suffix}.syms)
  set(copy ${GCTP_COPY_DIR}/libgctp_${suffix}.a)
  add_custom_command(OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GCTP_COPY_DIR}
    COMMAND sh -c "'${CMAKE_NM}' -g --defined-only '${GCTP_STATIC_LIB}' | awk 'NF==3{print $3, $3 \"${suffix}\"}' > '${syms}'"
    COMMAND ${CMAKE_OBJCOPY} --redefine-syms=${syms} ${GCTP_STATIC_LIB} ${copy}
    DEPENDS ${GCTP_STATIC_LIB}
    COMMENT "Renamed GCTP copy ${suffix}"
    VERBATIM)
  list(APPEND GCTP_COPY_LIBS ${copy})
endforeach()
add_custom_target(gctp_copies DEPENDS ${GCTP_COPY_LIBS})

add_library(gryvane_deps INTERFACE)
add_dependencies(gryvane_deps gctp_copies)
target_include_directories(gryvane_deps INTERFACE ${HDF4_INCLUDE_DIR} ${MINPACK_INCLUDE_DIR}
                           ${MOTIF_INCLUDE_DIR} ${X11_INCLUDE_DIR})
target_link_libraries(gryvane_deps INTERFACE
  ${HDFEOS_LIB} ${GCTP_STATIC_LIB} ${GCTP_COPY_LIBS} ${HDF4_MFHDF_LIB} ${HDF4_DF_LIB}
  ${MINPACK_LIB} ${DEFLATE_LIB} TIFF::TIFF JPEG::JPEG ZLIB::ZLIB Freetype::Freetype
  ${MOTIF_LIBRARIES} X11::Xt X11::X11 Threads::Threads m)

# The archives lib<name>.a of every name into `var`, in order; empty (and a message naming
# what the program links instead) as soon as one is missing.
function(gryvane_find_archives var instead)
  set(found)
  foreach(name ${ARGN})
    find_library(GRYVANE_ARCHIVE_${name} NAMES lib${name}.a PATHS /usr/lib /usr/lib/x86_64-linux-gnu NO_CACHE)
    if(NOT GRYVANE_ARCHIVE_${name})
      message(STATUS "lib${name}.a not found: the program links ${instead}")
      set(${var} "" PARENT_SCOPE)
      return()
    endif()
    list(APPEND found ${GRYVANE_ARCHIVE_${name}})
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# The program links the archives of HDF4 (with libtirpc's XDR), minpack and libtiff with
# its codecs where the system has every one: each shared library it loads adds to the
# start of every run, and a batch command file often runs in under 100 ms. libjpeg and
# zlib come with the window libraries' archives below. Tests and benchmarks keep
# the shared libraries: a test links HDF-EOS, which loads the shared HDF4, and a process
# must hold one copy of HDF4's state.
pkg_check_modules(TIFF_PC QUIET libtiff-4)
set(archive_names mfhdfalt dfalt tirpc minpack ${TIFF_PC_STATIC_LIBRARIES})
list(REMOVE_DUPLICATES archive_names)
list(REMOVE_ITEM archive_names m pthread dl jpeg z)
if(NOT TIFF_PC_FOUND)
  set(archive_names)
endif()
gryvane_find_archives(GRYVANE_PROGRAM_ARCHIVES "the shared libraries" ${archive_names})

# The window libraries' archives as well, where every one is there: a batch run never
# opens the display, yet loading Motif, Xt, Xlib and their 14 dependencies took 5-10 ms of
# every run. Xlib loads the cursor-theme library at run time, which brings the shared
# Xlib with it: the program exports its symbols so that library binds to the one copy
# linked here, and takes all of Xrender, whose calls it makes too. The shared libraries
# the archives stand for are dropped, also in sanitizer builds, which link every named one.
set(GRYVANE_PROGRAM_X_ARCHIVES)
gryvane_find_archives(x_archives "the shared window libraries" Xrender Xm Xft fontconfig expat
                      freetype png16 brotlidec brotlicommon jpeg z Xext Xt SM ICE uuid X11 xcb
                      Xau Xdmcp)
if(x_archives)
  list(POP_FRONT x_archives xrender_archive)
  set(GRYVANE_PROGRAM_X_ARCHIVES -Wl,--as-needed -Wl,--export-dynamic
      -Wl,--whole-archive ${xrender_archive} -Wl,--no-whole-archive
      -Wl,--start-group ${x_archives} -Wl,--end-group)
endif()
