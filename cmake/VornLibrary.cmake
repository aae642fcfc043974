# SPDX-License-Identifier: MIT
# The layers as libraries for programs outside this tree.
#
# Every layer is built once, as the static library the project's own programs
# and tests link (a process start stays as cheap as it was: no extra shared
# objects to map and relocate). With VORN_SHARED_LIBS its objects, compiled as
# position-independent code, are linked a second time into a versioned shared
# library, which is what gets installed and exported; nothing is compiled
# twice.
#
# Headers are reached as "<layer>/<Header>.h" everywhere: in this build each
# layer's include root holds only a link to that layer's folder, so a layer
# cannot include one above it (or app/, tools/, tests/) without linking it;
# installed, the roots are one folder, include/vorn.
include(GNUInstallDirs)

set(VORN_INCLUDE_ROOTS ${PROJECT_BINARY_DIR}/vorn-include)
set(VORN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vorn)
set(VORN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorn)
set(VORN_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The shared libraries' interface number. While the version is 0.x any minor
# release may change the interface, so it is major.minor; from 1.0 on the
# major number alone. The CMake package's version file says the same.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(VORN_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
else()
  set(VORN_SOVERSION ${PROJECT_VERSION_MAJOR})
endif()
file(RELATIVE_PATH VORN_PC_TO_PREFIX /prefix/${VORN_INSTALL_PKGCONFIGDIR} /prefix)
string(REGEX REPLACE "/$" "" VORN_PC_TO_PREFIX "${VORN_PC_TO_PREFIX}")
set(VORN_PC_DESCRIPTION_platform "VORN runtime layer: streams, errors, texts in Windows-1251")
set(VORN_PC_DESCRIPTION_dataset "VORN dataset framework: datasets, fields, data sources")
set(VORN_PC_DESCRIPTION_engine "Ilvar table engine: table files, tables, databases")
set(VORN_PC_DESCRIPTION_dbwidgets "VORN data-aware Qt controls: grid and navigator")
set(VORN_PC_REQUIRES_platform "")
set(VORN_PC_REQUIRES_dataset "vorn-platform = ${PROJECT_VERSION}")
set(VORN_PC_REQUIRES_engine "vorn-dataset = ${PROJECT_VERSION}")
set(VORN_PC_REQUIRES_dbwidgets "vorn-dataset = ${PROJECT_VERSION}, Qt6Widgets")
set_property(GLOBAL PROPERTY VORN_PUBLIC_HEADERS "")

# The include root of a folder of the source tree, <roots>/<folder>, which
# holds one link, <folder>, to the folder itself, so that "<folder>/<Header>.h"
# is found there and nothing else is.
function(vorn_folder_root variable folder)
  set(root ${VORN_INCLUDE_ROOTS}/${folder})
  set(link ${root}/${folder})
  set(source ${PROJECT_SOURCE_DIR}/${folder})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(NOT current STREQUAL source)
      file(REMOVE ${link})  # a build tree reused for a moved source tree
    endif()
  endif()
  if(NOT IS_SYMLINK ${link})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${source} ${link} SYMBOLIC)
  endif()
  set(${variable} ${root} PARENT_SCOPE)
endfunction()

# The folder being configured as <target>'s include root, for it and for what
# links it.
function(vorn_include_root target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  vorn_folder_root(root ${folder})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL INTERFACE_LIBRARY)
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
    # The headers use C++20 (defaulted comparisons, concepts): a project that
    # adds this one with add_subdirectory compiles them as such too.
    target_compile_features(${target} PUBLIC cxx_std_20)
  endif()
endfunction()

# vorn_library(<static target> [NAME <name>] [HEADERS <header>...]
#              [OBJECTS_OF <static target>...] [SHARED_PUBLIC <item>...]
#              [SHARED_PRIVATE <item>...] [EXPORT <export set>])
# Gives <static target> its layer's include root. With NAME it is a library of
# the public surface: vorn::<name> names it for a project that adds this one
# with add_subdirectory, and with VORN_SHARED_LIBS a shared twin
# libvorn-<name>.so is made of its objects and those of OBJECTS_OF, linked to
# SHARED_PUBLIC/SHARED_PRIVATE, and installed with HEADERS (paths relative to
# the layer's folder) under include/vorn/<layer>/.
function(vorn_library target)
  cmake_parse_arguments(L "" "NAME;EXPORT" "HEADERS;OBJECTS_OF;SHARED_PUBLIC;SHARED_PRIVATE"
                        ${ARGN})
  vorn_include_root(${target})
  get_filename_component(layer ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${VORN_INCLUDE_ROOTS}/${layer})
  if(VORN_SHARED_LIBS)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # Calls inside the library may be inlined and bound directly, as in a
    # program: nobody replaces an engine function by interposing a symbol.
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  endif()
  if(NOT L_NAME)
    return()
  endif()
  add_library(vorn::${L_NAME} ALIAS ${target})
  list(TRANSFORM L_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_property(GLOBAL APPEND PROPERTY VORN_PUBLIC_HEADERS ${L_HEADERS})
  if(NOT VORN_SHARED_LIBS)
    return()
  endif()
  if(NOT L_EXPORT)
    set(L_EXPORT vorn-targets)
  endif()

  set(shared ${target}_shared)
  set(objects $<TARGET_OBJECTS:${target}>)
  foreach(other ${L_OBJECTS_OF})
    list(APPEND objects $<TARGET_OBJECTS:${other}>)
  endforeach()
  add_library(${shared} SHARED ${objects})
  set_target_properties(${shared} PROPERTIES
    OUTPUT_NAME vorn-${L_NAME}
    EXPORT_NAME ${L_NAME}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${VORN_SOVERSION}
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/vorn.map)
  target_include_directories(${shared} PUBLIC $<BUILD_INTERFACE:${root}>
                                              $<INSTALL_INTERFACE:${VORN_INSTALL_INCLUDEDIR}>)
  target_compile_features(${shared} PUBLIC cxx_std_20)
  target_link_libraries(${shared} PUBLIC ${L_SHARED_PUBLIC} PRIVATE ${L_SHARED_PRIVATE})
  # Only the project's namespaces leave the library (cmake/vorn.map).
  target_link_options(${shared} PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/vorn.map -Wl,-Bsymbolic-functions)

  if(VORN_INSTALL)
    install(TARGETS ${shared} EXPORT ${L_EXPORT}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT vorn_runtime
              NAMELINK_COMPONENT vorn_development)
    install(FILES ${L_HEADERS} DESTINATION ${VORN_INSTALL_INCLUDEDIR}/${layer}
            COMPONENT vorn_development)
    set(VORN_PC_NAME vorn-${L_NAME})
    set(VORN_PC_REQUIRES ${VORN_PC_REQUIRES_${L_NAME}})
    set(VORN_PC_DESCRIPTION ${VORN_PC_DESCRIPTION_${L_NAME}})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/vorn.pc.in
                   ${PROJECT_BINARY_DIR}/pkgconfig/vorn-${L_NAME}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/vorn-${L_NAME}.pc
            DESTINATION ${VORN_INSTALL_PKGCONFIGDIR} COMPONENT vorn_development)
  endif()
endfunction()

# The CMake package "vorn": vorn::platform, vorn::dataset and vorn::engine, and
# vorn::dbwidgets as the component "dbwidgets" when it was built (only that
# component looks for Qt). Called once, after every layer.
function(vorn_install_package)
  if(NOT VORN_SHARED_LIBS OR NOT VORN_INSTALL)
    return()
  endif()
  include(CMakePackageConfigHelpers)
  install(EXPORT vorn-targets NAMESPACE vorn:: FILE vorn-targets.cmake
          DESTINATION ${VORN_INSTALL_CMAKEDIR} COMPONENT vorn_development)
  if(TARGET vorn_dbwidgets_shared)
    install(EXPORT vorn-dbwidgets-targets NAMESPACE vorn:: FILE vorn-dbwidgets-targets.cmake
            DESTINATION ${VORN_INSTALL_CMAKEDIR} COMPONENT vorn_development)
  endif()
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vorn-config.cmake.in
    ${PROJECT_BINARY_DIR}/cmake/vorn-config.cmake
    INSTALL_DESTINATION ${VORN_INSTALL_CMAKEDIR})
  # The same rule as the libraries' interface number: 0.x releases are
  # compatible within one minor version, 1.0 and later within one major.
  if(PROJECT_VERSION_MAJOR EQUAL 0)
    set(compatibility SameMinorVersion)
  else()
    set(compatibility SameMajorVersion)
  endif()
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/vorn-config-version.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY ${compatibility})
  install(FILES ${PROJECT_BINARY_DIR}/cmake/vorn-config.cmake
                ${PROJECT_BINARY_DIR}/cmake/vorn-config-version.cmake
          DESTINATION ${VORN_INSTALL_CMAKEDIR} COMPONENT vorn_development)
endfunction()
