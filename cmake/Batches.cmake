# Each target's sources compile in batches, one unit per batch of ZS_UNITY_BATCH files (0: one unit for the
# whole target): the headers are read and their inline code generated once a batch instead of once a file,
# which halves a cold build. It asks that the names a file keeps to itself (anonymous namespaces, static
# functions) differ from those of the other files of its target (scripts/check-unity.sh checks that).
# Included by the program's build and by the fuzz build.
#
# The units are written here instead of by CMake's own UNITY_BUILD. CMake's units include their files by
# absolute paths, so a unit's text differs from one checkout folder to another, and the compiler cache's
# direct lookup (which hashes that text) finds no unit another folder compiled: each was preprocessed again
# before it was found. These units include their files by their paths in the tree ("src/...", "tests/..."),
# found through an -iquote of the tree's root that only the units get, so every folder writes the same units.
option(ZS_UNITY_BUILD "Compile each target's sources in batches of ZS_UNITY_BATCH" ON)
set(ZS_UNITY_BATCH 8 CACHE STRING "Sources per unit of a batched build (0: one unit a target)")
# Marks the targets made from here on as batched; a target that must not be batched turns its UNITY_BUILD off.
set(CMAKE_UNITY_BUILD ${ZS_UNITY_BUILD})

function(_zs_targets_under dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _zs_targets_under("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# zs_batch_targets(<root>) batches every target under the calling directory whose UNITY_BUILD property is
# on (it is turned off for them, so CMake writes no units of its own): the .cpp files of the tree in the
# order the target lists them, in units <target dir>/Unity/unity_<n>_cxx.cxx, the files themselves kept in
# the target as headers. Files from outside the tree (generated ones), files marked
# SKIP_UNITY_BUILD_INCLUSION and targets of a single file compile on their own. Call it once all targets
# have their sources.
function(zs_batch_targets root)
  if(NOT ZS_UNITY_BUILD)
    return()
  endif()
  get_filename_component(root "${root}" ABSOLUTE)
  _zs_targets_under("${CMAKE_CURRENT_SOURCE_DIR}" targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(batched ${t} UNITY_BUILD)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$" OR NOT batched)
      continue()
    endif()
    set_target_properties(${t} PROPERTIES UNITY_BUILD OFF)
    get_target_property(sources ${t} SOURCES)
    get_target_property(source_dir ${t} SOURCE_DIR)
    set(files)
    set(includes)
    foreach(s IN LISTS sources)
      if(NOT s MATCHES "\\.cpp$")
        continue()
      endif()
      get_filename_component(abs "${s}" ABSOLUTE BASE_DIR "${source_dir}")
      file(RELATIVE_PATH rel "${root}" "${abs}")
      get_source_file_property(skip "${abs}" TARGET_DIRECTORY ${t} SKIP_UNITY_BUILD_INCLUSION)
      if(rel MATCHES "^\\.\\./" OR skip)
        continue()
      endif()
      list(APPEND files "${abs}")
      list(APPEND includes "#include \"${rel}\"\n")
    endforeach()
    list(LENGTH files count)
    if(count LESS 2)
      continue()
    endif()
    set(size ${ZS_UNITY_BATCH})
    if(NOT size OR size LESS 1)
      set(size ${count})
    endif()
    get_target_property(binary_dir ${t} BINARY_DIR)
    set(units)
    foreach(first RANGE 0 ${count} ${size})
      if(first EQUAL count)
        break()
      endif()
      list(SUBLIST includes ${first} ${size} batch)
      list(LENGTH units n)
      set(unit "${binary_dir}/CMakeFiles/${t}.dir/Unity/unity_${n}_cxx.cxx")
      string(JOIN "" text ${batch})
      file(CONFIGURE OUTPUT "${unit}" CONTENT "${text}")  # rewritten only when its text changes
      list(APPEND units "${unit}")
    endforeach()
    set_source_files_properties(${files} TARGET_DIRECTORY ${t} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${t} PRIVATE ${units})
    set_source_files_properties(${units} TARGET_DIRECTORY ${t} PROPERTIES COMPILE_OPTIONS "-iquote;${root}")
  endforeach()
endfunction()
