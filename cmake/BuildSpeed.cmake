# What makes a build faster without changing what it builds: unity builds
# (each target compiles its files a few at a time, as one, so that the headers
# they share are parsed and their inline code compiled once, not once per
# file) and the lld linker. LUMARA_UNITY=OFF and LUMARA_LLD=OFF leave either
# out. A file's names with internal linkage are seen by the files compiled
# with it: two files of a target never give such a name two meanings.
option(LUMARA_UNITY "Compile each target's files a few at a time, as one" ON)
option(LUMARA_LLD "Link with lld where the compiler takes -fuse-ld=lld" ON)

if(LUMARA_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld LUMARA_HAS_LLD)
  if(LUMARA_HAS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

if(LUMARA_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  # gcc takes a file the unity source includes for a header, and warns on
  # each test whose fixture lies in the file's anonymous namespace, as it
  # would for a header's: none of them is in a header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>:-Wno-subobject-linkage>)
  endif()
endif()
