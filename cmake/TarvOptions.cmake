# Faster builds where the tools are installed: ccache for repeated compiles, lld for links, and no
# relink of dependants when only a shared library's body changed.
find_program(TARV_CCACHE ccache)
if(TARV_CCACHE)
  # The sloppiness lets ccache serve units built with a precompiled header. The source root as the
  # base folder (and the working folder out of the hash) makes every path in a cache key relative,
  # so a clone in any other folder hits what an earlier clone compiled; the tests therefore find
  # the source tree through their environment, not through __FILE__.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_NOHASHDIR=1" "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" "${TARV_CCACHE}")
endif()
find_program(TARV_LLD ld.lld)
if(TARV_LLD)
  add_link_options(-fuse-ld=lld)
endif()
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

# One interface target carries what every target of the project shares.
add_library(tarv_options INTERFACE)
target_compile_options(tarv_options INTERFACE -Wall -Wextra -Wpedantic)
if(TARV_WARNINGS_AS_ERRORS)
  target_compile_options(tarv_options INTERFACE -Werror)
endif()
# Qt's log calls leave out their source file and line (nothing here reads them): a debug build's
# qWarning() would otherwise put each source's absolute path into its object, and a clone in
# another folder would miss the compiler cache for every unity batch that logs.
target_compile_definitions(tarv_options INTERFACE QT_USE_QSTRINGBUILDER QT_NO_URL_CAST_FROM_STRING
                                                  QT_NO_MESSAGELOGCONTEXT)
if(TARV_SANITIZE)
  target_compile_options(tarv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                -fno-sanitize-recover=undefined)
  target_link_options(tarv_options INTERFACE -fsanitize=address,undefined)
endif()
