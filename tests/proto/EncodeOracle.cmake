# cmake -DPROTOC=.. -DPROTO_DIR=.. -DPROTO=.. -DTYPE=.. -DIN=.. -DOUT=.. -P EncodeOracle.cmake
# Encodes a text-format message with protoc's own encoder, independent of the generated code.
execute_process(COMMAND ${PROTOC} --encode=${TYPE} -I ${PROTO_DIR} ${PROTO_DIR}/${PROTO}
    INPUT_FILE ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    file(REMOVE ${OUT})
    message(FATAL_ERROR "protoc --encode=${TYPE} failed on ${IN}: ${err}")
endif()
