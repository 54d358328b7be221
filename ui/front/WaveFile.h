#pragma once

#include <QAudioFormat>
#include <QByteArray>

// RIFF/WAVE layout of voice memos: the 44-byte header we write and the chunk walk that reads a
// memo received from a peer. Pure functions; any thread.
namespace WaveFile {

constexpr int kHeaderSize = 44;
constexpr int kFmtChunkSize = 24; // chunk header and the 16 bytes of PCM fields we read

// The canonical header for sampleBytes bytes of samples in format: "RIFF" when the format is
// little-endian, "RIFX" otherwise; every integer little-endian.
QByteArray header(const QAudioFormat &format, quint32 sampleBytes);

// Position of the chunk whose identifier is id (4 bytes), walking from offset 12; -1 when there is
// none. A chunk whose header or declared size passes the end of bytes ends the walk.
qint64 findChunk(const QByteArray &bytes, const char *id);

// Splits a decrypted memo at its "data" chunk: header = the bytes before the chunk's identifier,
// samples = every byte after the chunk's 8-byte header (its size field is not trusted). False
// without a "data" chunk.
bool split(const QByteArray &file, QByteArray *header, QByteArray *samples);

// The playback format described by the "fmt " chunk of header; false (format untouched) when there
// is no such chunk or its fields do not fit.
bool playbackFormat(const QByteArray &header, QAudioFormat *format);

} // namespace WaveFile
