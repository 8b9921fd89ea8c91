# LLVM's linker, where it is installed, links the large programs of a sanitizer build in half the time of
# the default one (the tests' programs are 100 to 200 MB each, and a build with a warm compiler cache is
# mostly their links). Included by the program's build and by the fuzz build.
option(ZS_USE_LLD "Link with lld when the compiler can use it" ON)
if(ZS_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld ZS_HAVE_LLD)
  if(ZS_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
