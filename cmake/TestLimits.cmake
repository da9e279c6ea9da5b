# Every test has a time limit (ctest's TIMEOUT), so that a wait that never
# ends fails its test within minutes instead of holding CI. A limit is given
# as the plain build's: a sanitizer's build does the same work several times
# slower (every access checked, every process start and first page dearer:
# under AddressSanitizer the slowest tests took about twice their plain time
# at CI's load), and its limits are LUMARA_TEST_SLOWDOWN times as long, so
# that a test holds its limit at CI's load in every build by the same margin.
if(LUMARA_SANITIZE OR LUMARA_TSAN OR LUMARA_FUZZ)
  set(LUMARA_TEST_SLOWDOWN 2)
else()
  set(LUMARA_TEST_SLOWDOWN 1)
endif()

# lumara_test_limit(SECONDS TEST...): the tests' limit, SECONDS in the plain
# build.
function(lumara_test_limit seconds)
  math(EXPR limit "${seconds} * ${LUMARA_TEST_SLOWDOWN}")
  set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${limit})
endfunction()
