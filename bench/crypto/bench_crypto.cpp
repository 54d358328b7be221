// The engine's AES-256-GCM and P-521 sign/verify beside raw OpenSSL EVP on the same inputs.
// Targets: engine >= 90 % of raw throughput on 1 MiB; sign and verify within 10 %.

#include "crypto/tovra_ec_key.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <openssl/evp.h>
#include <string>
#include <vector>

namespace {

// 1 << 20 is 1,048,576 bytes, that is 1 MiB.
constexpr uint32_t kMessageSize = 1 << 20;

// Inputs shared by all six benchmarks, so that the engine and raw EVP work on the same key, IV,
// message and signature.
struct Fixture
{
    tovra_crypto_engine engine;
    tovra_cipher_key *key = nullptr;
    tovra_byte_buffer *plaintext = nullptr;
    tovra_byte_buffer *iv = nullptr;
    tovra_ec_key *ecKey = nullptr;
    tovra_ecdsa_result *signature = nullptr;
    tovra_byte_buffer *signedData = nullptr;
    EVP_PKEY *pkey = nullptr;
    tovra_digest sha512;

    Fixture()
    {
        // Must come first: the calls below go through the function pointers and defaults that this
        // fills in.
        tovra_crypto_engine_default(&engine);
        key = engine.random_cipher_key(engine.default_cipher);
        plaintext = engine.random_bytes(kMessageSize);
        // 12 bytes is the IV length EVP assumes for GCM, so the raw benchmark need not set one.
        iv = engine.random_bytes(12);
        ecKey = engine.ec_random_key(engine.default_curve);
        signedData = engine.random_bytes(256);
        tovra_digest_by_id(TOVRA_DIGEST_SHA512, &sha512);
        // Needs the key, the data and the digest made above. Both verify benchmarks check this one
        // signature.
        signature = engine.ec_sign(ecKey, signedData, sha512);
        // d2i_PrivateKey advances the pointer it is given, so it gets a copy and the key's own
        // pointer stays as it was.
        const unsigned char *p = ecKey->private_data->bytes;
        pkey = d2i_PrivateKey(EVP_PKEY_EC, nullptr, &p, long(ecKey->private_data->length));
    }
    ~Fixture()
    {
        EVP_PKEY_free(pkey);
        tovra_ecdsa_result_destroy(&signature);
        tovra_byte_buffer_destroy(&signedData);
        tovra_ec_key_destroy(&ecKey);
        tovra_byte_buffer_destroy(&iv);
        tovra_byte_buffer_destroy(&plaintext);
        tovra_cipher_key_destroy(&key);
    }
};

// Built on the first call. Each benchmark calls it before its timed loop, so making the keys and
// random data is not measured.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_EngineGcm(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // The engine returns a new result each time, so creating and destroying it is part of the
        // measured time, while the raw version writes into one buffer made before its loop.
        tovra_cipher_result *result = f.engine.cipher(f.plaintext, nullptr, f.key, f.iv);
        benchmark::DoNotOptimize(result);
        tovra_cipher_result_destroy(&result);
    }
    // Lets the library print bytes per second: the iterations times 1 MiB each.
    state.SetBytesProcessed(int64_t(state.iterations()) * kMessageSize);
}

void BM_RawEvpGcm(benchmark::State &state)
{
    Fixture &f = fixture();
    std::vector<unsigned char> out(kMessageSize + 16);
    unsigned char tag[16];
    for (auto _ : state) {
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        int n = 0, m = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, f.key->key->bytes, f.iv->bytes);
        EVP_EncryptUpdate(ctx, out.data(), &n, f.plaintext->bytes, int(kMessageSize));
        EVP_EncryptFinal_ex(ctx, out.data() + n, &m);
        // The tag exists only once EVP_EncryptFinal_ex has run, so this order is fixed.
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
        EVP_CIPHER_CTX_free(ctx);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(tag);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMessageSize);
}

void BM_EngineSign(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        tovra_ecdsa_result *signature = f.engine.ec_sign(f.ecKey, f.signedData, f.sha512);
        benchmark::DoNotOptimize(signature);
        tovra_ecdsa_result_destroy(&signature);
    }
}

void BM_RawEvpSign(benchmark::State &state)
{
    Fixture &f = fixture();
    // A DER-encoded P-521 signature takes at most 139 bytes, so 160 leaves room.
    unsigned char signature[160];
    for (auto _ : state) {
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        // Reset every round, because EVP_DigestSign reads it as the buffer's size and overwrites
        // it with the signature's actual length.
        size_t length = sizeof signature;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha512(), nullptr, f.pkey);
        EVP_DigestSign(ctx, signature, &length, f.signedData->bytes, f.signedData->length);
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(signature);
    }
}

void BM_EngineVerify(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.engine.ec_verify(f.signature, f.ecKey, f.signedData));
}

void BM_RawEvpVerify(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // A new context for every round, as in the sign benchmark, so the set-up cost counts
        // towards each operation.
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha512(), nullptr, f.pkey);
        benchmark::DoNotOptimize(EVP_DigestVerify(ctx, f.signature->signature->bytes,
            f.signature->signature->length, f.signedData->bytes, f.signedData->length));
        EVP_MD_CTX_free(ctx);
    }
}

// The unit matters beyond the table: GetAdjustedRealTime returns the time in the benchmark's unit,
// and printRatios labels its numbers as microseconds.
BENCHMARK(BM_EngineGcm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawEvpGcm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineSign)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawEvpSign)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineVerify)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawEvpVerify)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // A later entry for the same function replaces the earlier one, so a mean reported after the
    // single runs is what remains. The base class must still be called, since it prints the table.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions the mean stands for the benchmark, else its single run.
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                m_time[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const
    {
        // The first two strings of each row must equal the registered function names, as they are
        // the keys of m_time. The third is only a label.
        const char *pairs[][3] = { { "BM_EngineGcm", "BM_RawEvpGcm", "AES-256-GCM 1 MiB" },
            { "BM_EngineSign", "BM_RawEvpSign", "P-521 sign" },
            { "BM_EngineVerify", "BM_RawEvpVerify", "P-521 verify" } };
        for (const auto &pair : pairs) {
            const auto engine = m_time.find(pair[0]), raw = m_time.find(pair[1]);
            // A pair is skipped without a message when either half did not run, for instance when
            // a filter left it out. The last test guards the division below; for example, raw 90
            // us over engine 100 us prints 0.900.
            if (engine == m_time.end() || raw == m_time.end() || engine->second <= 0)
                continue;
            // Throughput ratio: raw time over engine time (1.0 = as fast as raw EVP).
            std::printf("%-20s engine/raw throughput = %.3f (%.1f us vs %.1f us)\n", pair[2],
                raw->second / engine->second, engine->second, raw->second);
        }
    }

private:
    // Adjusted real time by benchmark function name, filled by ReportRuns and read by printRatios.
    std::map<std::string, double> m_time;
};

} // namespace

int main(int argc, char **argv)
{
    // Takes the library's own flags out of argv before the run.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Only after the run, when m_time holds both halves of each pair.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
