# The program's version, set once by project() at the top, in the forms the
# Windows resources need: four numbers for the version resource and the
# manifest's assembly identity. Both land in generated/resources, which
# windres searches before the sources, so the manifest written here is the
# one the resource script embeds.
set(DIALCLOCK_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
string(REPLACE "." "," DIALCLOCK_VERSION_COMMAS ${DIALCLOCK_VERSION_QUAD})
configure_file(${CMAKE_SOURCE_DIR}/cmake/version_resource.h.in
  ${CMAKE_BINARY_DIR}/generated/resources/dialclock_version.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/app/resources/dialclock.manifest
  ${CMAKE_BINARY_DIR}/generated/resources/dialclock.manifest @ONLY)
