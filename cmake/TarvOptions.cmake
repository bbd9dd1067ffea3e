# One interface target carries what every target of the project shares.
add_library(tarv_options INTERFACE)
target_compile_options(tarv_options INTERFACE -Wall -Wextra -Wpedantic)
if(TARV_WARNINGS_AS_ERRORS)
  target_compile_options(tarv_options INTERFACE -Werror)
endif()
target_compile_definitions(tarv_options INTERFACE QT_USE_QSTRINGBUILDER QT_NO_URL_CAST_FROM_STRING)
if(TARV_SANITIZE)
  target_compile_options(tarv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                -fno-sanitize-recover=undefined)
  target_link_options(tarv_options INTERFACE -fsanitize=address,undefined)
endif()
