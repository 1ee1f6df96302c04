/*
 * Rewrites a zip archive in memory so that one named part gets new content. readParts locates the
 * end record, walks the central directory and gathers each part with its stored bytes;
 * replaceZipPart unpacks the matching part, passes it to the caller's function, compresses the
 * result and writes a fresh archive. That archive is laid out as local headers with data, then the
 * central directory, then the end record, with offsets computed anew. Parts that don't match keep
 * their compressed bytes. Header numbers are read through a bounds check, so an offset beyond the
 * end raises EngineError.
 */
#include "ZipPart.h"

#include "EngineError.h"

#include <QtEndian>
#include <algorithm>
#include <limits>
#include <vector>
#include <zlib.h>

namespace engine {

namespace {

constexpr quint32 LocalSignature = 0x04034b50;
constexpr quint32 CentralSignature = 0x02014b50;
constexpr quint32 EndSignature = 0x06054b50;
constexpr qsizetype LocalSize = 30;
constexpr qsizetype CentralSize = 46;
constexpr qsizetype EndSize = 22;
constexpr quint16 Stored = 0;
constexpr quint16 Deflated = 8;
constexpr quint16 SizesAfterData = 0x0008; // the flag of a data descriptor

[[noreturn]] void damaged() {
    throw EngineError(QStringLiteral("Le classeur n'a pas pu être écrit : son archive zip est "
                                     "illisible."));
}

// The little-endian number of `size` bytes at `at`.
quint32 little(const QByteArray& bytes, qsizetype at, int size) {
    if (at < 0 || at + size > bytes.size())
        damaged();
    quint32 value = 0;
    // Starts from the last byte, the most significant: 50 4b 03 04 becomes 0x04034b50. The uchar
    // cast stops a byte of 0x80 or more from being sign-extended over the higher bits.
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<uchar>(bytes[at + i]);
    return value;
}

quint16 u16(const QByteArray& bytes, qsizetype at) {
    return static_cast<quint16>(little(bytes, at, 2));
}

quint32 u32(const QByteArray& bytes, qsizetype at) {
    return little(bytes, at, 4);
}

void put16(QByteArray& out, quint16 value) {
    char b[2];
    qToLittleEndian(value, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 value) {
    char b[4];
    qToLittleEndian(value, b);
    out.append(b, 4);
}

quint32 fits32(qsizetype size) {
    // The largest 32-bit value is refused too, since in a size or offset field it marks zip64,
    // which readParts rejects.
    if (size < 0 || size >= static_cast<qsizetype>(std::numeric_limits<quint32>::max()))
        throw EngineError(QStringLiteral("Le classeur n'a pas pu être écrit : il dépasse 4 Go."));
    return static_cast<quint32>(size);
}

// One entry as the central directory describes it. The packed size is data.size() and the offset
// is recomputed on writing, so neither is kept; extra fields and comments are dropped.
struct Part {
    quint16 versionMadeBy = 0;
    quint16 versionNeeded = 0;
    quint16 flags = 0;
    quint16 method = 0;
    quint16 time = 0;
    quint16 date = 0;
    quint32 crc = 0;
    quint32 size = 0; // unpacked
    quint16 internalAttributes = 0;
    quint32 externalAttributes = 0;
    QByteArray name;
    QByteArray data; // as stored in the file
};

quint32 crcOf(const QByteArray& bytes) {
    uLong crc = crc32(0, nullptr, 0);
    const auto* p = reinterpret_cast<const Bytef*>(bytes.constData());
    for (qsizetype left = bytes.size(); left > 0;) {
        // zlib takes a 32-bit length, so large inputs go in pieces: 2.5 GiB is read as 1, 1 and
        // 0.5 GiB, the running crc linking them.
        const auto chunk = static_cast<uInt>(std::min<qsizetype>(left, 1 << 30));
        crc = crc32(crc, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return static_cast<quint32>(crc);
}

QByteArray unpacked(const Part& part) {
    if (part.method == Stored)
        return part.data;
    if (part.method != Deflated)
        damaged();
    QByteArray out(static_cast<qsizetype>(part.size), Qt::Uninitialized);
    z_stream z{};
    // Negative window bits mean raw deflate, without the zlib header and checksum, which is how
    // zip stores its data.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        damaged();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data.constData()));
    z.avail_in = static_cast<uInt>(part.data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    // The output buffer has exactly the declared size. Longer content can't reach Z_STREAM_END,
    // and shorter content leaves total_out below part.size, so both are refused.
    const bool whole = result == Z_STREAM_END && z.total_out == part.size;
    inflateEnd(&z);
    if (!whole || crcOf(out) != part.crc)
        damaged();
    return out;
}

QByteArray deflated(const QByteArray& bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw EngineError(QStringLiteral("Le classeur n'a pas pu être écrit : mémoire épuisée."));
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH is enough; the
    // unused tail is cut off below.
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(bytes.size()))),
                   Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = fits32(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = fits32(out.size());
    const int result = deflate(&z, Z_FINISH);
    const auto written = static_cast<qsizetype>(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        throw EngineError(QStringLiteral("Le classeur n'a pas pu être écrit : mémoire épuisée."));
    out.truncate(written);
    return out;
}

std::vector<Part> readParts(const QByteArray& zip) {
    // The end record is the last one, followed by its comment only.
    qsizetype end = zip.size() - EndSize;
    // The archive comment's length is a 16-bit field, so the end record starts at most 65535 bytes
    // before its latest possible place. A file under 22 bytes makes end negative and skips the
    // search.
    const qsizetype lowest = std::max<qsizetype>(0, end - 0xffff);
    while (end >= lowest && u32(zip, end) != EndSignature)
        --end;
    if (end < lowest)
        damaged();
    const quint16 count = u16(zip, end + 10);
    qsizetype at = u32(zip, end + 16);
    std::vector<Part> parts;
    parts.reserve(count);
    for (quint16 i = 0; i < count; ++i) {
        if (u32(zip, at) != CentralSignature)
            damaged();
        Part part;
        part.versionMadeBy = u16(zip, at + 4);
        part.versionNeeded = u16(zip, at + 6);
        // The new local headers carry the crc and sizes, with no descriptor after the data, so the
        // flag must go.
        part.flags = static_cast<quint16>(u16(zip, at + 8) & ~SizesAfterData);
        part.method = u16(zip, at + 10);
        part.time = u16(zip, at + 12);
        part.date = u16(zip, at + 14);
        part.crc = u32(zip, at + 16);
        const quint32 packed = u32(zip, at + 20);
        part.size = u32(zip, at + 24);
        const quint16 nameLength = u16(zip, at + 28);
        const qsizetype next =
            at + CentralSize + nameLength + u16(zip, at + 30) + u16(zip, at + 32);
        part.internalAttributes = u16(zip, at + 36);
        part.externalAttributes = u32(zip, at + 38);
        const qsizetype local = u32(zip, at + 42);
        if (next > zip.size() || packed == 0xffffffff || part.size == 0xffffffff)
            damaged(); // beyond the end, or zip64
        part.name = zip.mid(at + CentralSize, nameLength);
        if (u32(zip, local) != LocalSignature)
            damaged();
        // The local name and extra lengths are read again, as the local extra field may differ in
        // length from the central one.
        const qsizetype data = local + LocalSize + u16(zip, local + 26) + u16(zip, local + 28);
        if (data + packed > zip.size())
            damaged();
        part.data = zip.mid(data, packed);
        parts.push_back(std::move(part));
        at = next;
    }
    return parts;
}

} // namespace

QByteArray replaceZipPart(const QByteArray& zip, QByteArrayView name,
                          const std::function<QByteArray(const QByteArray&)>& change) {
    std::vector<Part> parts = readParts(zip);
    bool found = false;
    for (Part& part : parts) {
        // Names are compared byte for byte; if several parts share the name, each is changed.
        if (part.name != name)
            continue;
        const QByteArray bytes = change(unpacked(part));
        part.crc = crcOf(bytes);
        part.size = fits32(bytes.size());
        part.method = Deflated;
        // Deflate needs at least version 2.0 of the format, written as 20; a higher need is kept.
        part.versionNeeded = std::max<quint16>(part.versionNeeded, 20);
        part.data = deflated(bytes);
        found = true;
    }
    if (!found)
        damaged();

    QByteArray out;
    out.reserve(zip.size() + zip.size() / 8);
    std::vector<quint32> offsets;
    for (const Part& part : parts) {
        // Taken before the header is written: the central entry with the same index must point to
        // its first byte.
        offsets.push_back(fits32(out.size()));
        put32(out, LocalSignature);
        put16(out, part.versionNeeded);
        put16(out, part.flags);
        put16(out, part.method);
        put16(out, part.time);
        put16(out, part.date);
        put32(out, part.crc);
        put32(out, fits32(part.data.size()));
        put32(out, part.size);
        put16(out, static_cast<quint16>(part.name.size()));
        put16(out, 0);
        out.append(part.name).append(part.data);
    }
    const quint32 central = fits32(out.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& part = parts[i];
        put32(out, CentralSignature);
        put16(out, part.versionMadeBy);
        put16(out, part.versionNeeded);
        put16(out, part.flags);
        put16(out, part.method);
        put16(out, part.time);
        put16(out, part.date);
        put32(out, part.crc);
        put32(out, fits32(part.data.size()));
        put32(out, part.size);
        put16(out, static_cast<quint16>(part.name.size()));
        put16(out, 0); // extra field
        put16(out, 0); // comment
        put16(out, 0); // disk
        put16(out, part.internalAttributes);
        put32(out, part.externalAttributes);
        put32(out, offsets[i]);
        out.append(part.name);
    }
    // Must be measured before the end record is appended, which isn't part of the directory.
    const quint32 centralSize = fits32(out.size()) - central;
    put32(out, EndSignature);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<quint16>(parts.size()));
    put16(out, static_cast<quint16>(parts.size()));
    put32(out, centralSize);
    put32(out, central);
    put16(out, 0);
    return out;
}

} // namespace engine
