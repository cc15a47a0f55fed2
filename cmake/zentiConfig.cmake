# zenti's C API for other extensions (include/zenti/zenti_api.h):
#   find_package(zenti CONFIG REQUIRED)
#   target_link_libraries(my_extension PRIVATE zenti::api)
# Installed with the module, beside it: <site-packages>/zenti-capi.
get_filename_component(_zenti_capi "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
set(zenti_INCLUDE_DIR "${_zenti_capi}/include")
if(NOT TARGET zenti::api)
  add_library(zenti::api INTERFACE IMPORTED)
  set_target_properties(zenti::api PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${zenti_INCLUDE_DIR}")
endif()
unset(_zenti_capi)
