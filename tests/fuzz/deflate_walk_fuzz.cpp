// The walker of deflate blocks that splices the PNG writer's stream, against zlib's inflater:
// on any bytes it takes a stream exactly when zlib does, and finds as many bytes in it.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/deflate_blocks.h"
#include "tests/fuzz/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<image::DeflateBlock> blocks;
    const auto walked = image::walkDeflate({data, size}, blocks);

    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) fuzzsupport::fail("zlib: no inflater");
    z.next_in = const_cast<std::uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    static std::uint8_t chunk[1 << 16];
    std::size_t inflated = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        inflated += sizeof chunk - z.avail_out;
    }
    inflateEnd(&z);

    if (walked.has_value() != (status == Z_STREAM_END))
        fuzzsupport::fail(walked ? "the walker takes a stream zlib refuses"
                                 : "the walker refuses a stream zlib takes: " + walked.error());
    if (!walked) return 0;
    if (walked->outputBytes != inflated) fuzzsupport::fail("output lengths differ");
    if (blocks.empty() || !blocks.back().final || walked->endBit > size * 8)
        fuzzsupport::fail("the blocks do not end with the final one inside the stream");
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].endBit <= blocks[i].headerBit ||
            (i > 0 && blocks[i].headerBit != blocks[i - 1].endBit))
            fuzzsupport::fail("blocks out of order");
    }
    return 0;
}
