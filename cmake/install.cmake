# What `cmake --install` puts under the prefix: the three modules side by side in the library
# directory (the engine loads the driver from its own directory, and the driver finds the engine
# module by name beside itself), the program, the public headers, and the CMake package through
# which find_package(orval) gives the target orval::orval.
include(CMakePackageConfigHelpers)

set(ORVAL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/orval)
file(RELATIVE_PATH ORVAL_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})

set_target_properties(lgx01 orval01 orvdrv01 orvalsql PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(orval PROPERTIES INSTALL_RPATH "$ORIGIN/${ORVAL_BIN_TO_LIB}")

install(TARGETS lgx01 orval01 EXPORT orvalTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS orvdrv01 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The SQLite extension, loaded by path (".load PREFIX/lib/liborvalsql").
install(TARGETS orvalsql LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS orval RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/host/include/orval ${ORVAL_GENERATED_INCLUDE}/orval
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

install(EXPORT orvalTargets NAMESPACE orval:: DESTINATION ${ORVAL_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/orvalConfig.cmake.in
  ${CMAKE_BINARY_DIR}/orvalConfig.cmake INSTALL_DESTINATION ${ORVAL_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/orvalConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/orvalConfig.cmake ${CMAKE_BINARY_DIR}/orvalConfigVersion.cmake
  DESTINATION ${ORVAL_CMAKE_DIR})
