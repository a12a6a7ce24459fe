# Build step: the embedded update program as compressed blocks with its SHA-256 digest.
# Called with -DPACKER=... -DINPUT=... -DOUTPUT=...
file(SHA256 "${INPUT}" digest)
execute_process(COMMAND "${PACKER}" "${INPUT}" "${OUTPUT}" "${digest}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "packing ${INPUT} failed")
endif()
