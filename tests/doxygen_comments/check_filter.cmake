# sample.h filtered must read as sample.expected.h, line for line; a header
# missing from the groups fails the filter.
execute_process(COMMAND ${AWK} -v "groups=other.h=x sample.h=demo" -f ${FILTER} ${SAMPLE_DIR}/sample.h
                RESULT_VARIABLE rc OUTPUT_VARIABLE filtered ERROR_VARIABLE err)
file(READ ${SAMPLE_DIR}/sample.expected.h expected)
if(NOT rc EQUAL 0 OR NOT filtered STREQUAL expected)
  message(FATAL_ERROR "filtered sample.h (${rc}, ${err}):\n${filtered}\nexpected:\n${expected}")
endif()
execute_process(COMMAND ${AWK} -v "groups=other.h=x" -f ${FILTER} ${SAMPLE_DIR}/sample.h
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "belongs to no group")
  message(FATAL_ERROR "a header outside the groups was filtered (${rc}): ${err}")
endif()
