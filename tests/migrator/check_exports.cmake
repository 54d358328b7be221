# The library's defined dynamic symbols must be exactly its 13 entry points: no crypto library,
# OpenSSL or cJSON symbol may leak. Usage: cmake -DNM=nm -DLIBRARY=<.so> -P check_exports.cmake
set(expected
    tovra_create_ec_key_from_legacy_key
    tovra_digest_rounds
    tovra_legacy_contact_copy
    tovra_legacy_contact_create
    tovra_legacy_contact_destroy
    tovra_legacy_decipher_aes_ctr
    tovra_legacy_migrator_copy
    tovra_legacy_migrator_create
    tovra_legacy_migrator_decode_contacts
    tovra_legacy_migrator_decode_root_sig_key
    tovra_legacy_migrator_destroy
    tovra_legacy_migrator_get_mask_hash
    tovra_legacy_migrator_get_passphrase)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE nm_output RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${nm_output}")
set(exported)
foreach(line IN LISTS lines)
    string(REGEX MATCH "[^ ]+$" symbol "${line}")
    list(APPEND exported ${symbol})
endforeach()
list(SORT exported)

if(NOT exported STREQUAL expected)
    string(REPLACE ";" "\n  " got "${exported}")
    string(REPLACE ";" "\n  " want "${expected}")
    message(FATAL_ERROR "exported symbols differ\ngot:\n  ${got}\nwant:\n  ${want}")
endif()
