# Language level, warnings, sanitizers, and the tools that keep the build quick.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)

add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers)
add_compile_options(-fPIC -ffunction-sections -fdata-sections)
add_link_options(LINKER:--gc-sections)

# Constant folding and the software GPU must round after every operation.
add_compile_options(-ffp-contract=off)

if(QOR_CHECKED)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
else()
  add_compile_definitions(NDEBUG)
endif()

if(QOR_SANITIZE)
  add_compile_options(-fsanitize=${QOR_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QOR_SANITIZE})
  if(QOR_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ warns that the thread sanitizer does not model standalone fences; the driver's fences order reads of
    # memory that the GPU writes, which no other thread of the process touches.
    add_compile_options(-Wno-tsan)
  endif()
endif()
if(QOR_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_program(QOR_CCACHE ccache)
if(QOR_CCACHE)
  # Relative paths let several checkouts share one cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${QOR_CCACHE})
endif()

find_program(QOR_MOLD mold)
if(QOR_MOLD)
  add_link_options(-fuse-ld=mold)
endif()
