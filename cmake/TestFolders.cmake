# Every test has folders of its own, BUILD/tests/homes/TEST/: its settings
# (XDG_CONFIG_HOME=.../config), its state (XDG_STATE_HOME=.../state) and its
# home (HOME=.../home), so that no test run, CI's or a ctest run by hand,
# takes or leaves a developer's settings, note of unfinished work or files in
# their home, nor sees what another test left. CI's
# `tools/checks/in-empty-home --homes BUILD/tests/homes` empties them first and
# fails a test that leaves the program's settings or state folder in them;
# the test tests_have_own_folders fails a test added without them. A test's
# own settings of these variables stay. (ctest includes this file too, with
# LUMARA_TEST_HOMES set, for the tests GoogleTest lists as ctest reads them.)
if(NOT LUMARA_TEST_HOMES)
  set(LUMARA_TEST_HOMES ${PROJECT_BINARY_DIR}/tests/homes)
endif()

# lumara_own_folders(VAR TEST): in VAR, the environment entries that give
# TEST its folders; its name is the folder's, each character outside
# [A-Za-z0-9_.-] made a "_" (a test's name may hold "/").
function(lumara_own_folders var test)
  string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" name "${test}")
  set(home "${LUMARA_TEST_HOMES}/${name}")
  set(${var} "XDG_CONFIG_HOME=${home}/config;XDG_STATE_HOME=${home}/state;HOME=${home}/home" PARENT_SCOPE)
endfunction()

# lumara_with_own_folders(VAR TEST ENTRY...): in VAR, the entries given and
# TEST's own folders, but for a variable the entries already set.
function(lumara_with_own_folders var test)
  set(env ${ARGN})
  lumara_own_folders(own "${test}")
  foreach(entry IN LISTS own)
    string(REGEX MATCH "^[^=]+=" name "${entry}")
    set(found FALSE)
    foreach(given IN LISTS env)
      string(FIND "${given}" "${name}" at)
      if(at EQUAL 0)
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      list(APPEND env "${entry}")
    endif()
  endforeach()
  set(${var} "${env}" PARENT_SCOPE)
endfunction()

# lumara_make_home(ENTRY...): makes the folder that the HOME entry among
# the environment entries names.
function(lumara_make_home)
  set(env ${ARGN})
  list(FILTER env INCLUDE REGEX "^HOME=")
  foreach(entry IN LISTS env)
    string(REGEX REPLACE "^HOME=" "" home "${entry}")
    file(MAKE_DIRECTORY "${home}")
  endforeach()
endfunction()

# lumara_test_folders(TEST...): the tests, added in this folder, get their own
# folders in their environment, beside what it holds. The home folder is made
# when ctest reads the tests (the settings and state folders are made by
# whatever writes there): a program finds the home it is given.
function(lumara_test_folders)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/test_homes.cmake")
  get_property(started DIRECTORY PROPERTY LUMARA_TEST_HOMES_SCRIPT SET)
  if(NOT started)
    file(WRITE "${script}" "# Each test's home, made as ctest reads the tests.\n")
    set_property(DIRECTORY PROPERTY LUMARA_TEST_HOMES_SCRIPT "${script}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
  endif()
  foreach(test IN LISTS ARGN)
    get_test_property(${test} ENVIRONMENT env)
    if(NOT env)
      set(env "")
    endif()
    lumara_with_own_folders(env "${test}" ${env})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}")
    list(FILTER env INCLUDE REGEX "^HOME=")
    string(REGEX REPLACE "^HOME=" "" home "${env}")
    if(home)
      file(APPEND "${script}" "file(MAKE_DIRECTORY \"${home}\")\n")
    endif()
  endforeach()
endfunction()
