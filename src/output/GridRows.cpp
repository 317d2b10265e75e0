/*
 * Packs rows into LZ4 blocks and reads them back one block at a time. A Builder gathers rows in a
 * raw buffer through Reserve and Commit, compresses it whenever a block is full, and closes the
 * part block in Finish; Append then moves its chunks and block table into the grid. Reading turns
 * a row number into a block number and lets unpack fill a cache and a table of row starts. That
 * division needs full blocks, so just the last one may be short.
 */
#include "output/GridRows.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Compressed blocks are written into chunks of this size; a chunk is cut to
// what it holds once its builder moves on, so nothing is kept unused.
constexpr std::size_t ChunkSize = std::size_t(4) << 20;

// A row of 25 zero lengths: what a row reads as when its block cannot be.
const unsigned char EmptyRow[GridRows::Cells] = {};

} // namespace

GridRows::Builder::Builder() = default;
GridRows::Builder::~Builder() = default;
GridRows::Builder::Builder(Builder&&) noexcept = default;
GridRows::Builder& GridRows::Builder::operator=(Builder&&) noexcept = default;

// The resize may move the buffer, so the pointer holds until the next Reserve at most. A first row
// of up to 100 bytes sizes the buffer to 6400 (64 x 100), which spares later rows of that size a
// resize.
char* GridRows::Builder::Reserve(std::size_t bytes) {
    if (raw_.size() < rawUsed_ + bytes)
        raw_.resize(std::max(rawUsed_ + bytes, std::size_t(BlockRows) * bytes));
    return raw_.data() + rawUsed_;
}

void GridRows::Builder::Commit(std::size_t bytes) {
    rawUsed_ += bytes;
    ++rows_;
    if (++blockRows_ == BlockRows)
        compressBlock();
}

char* GridRows::Builder::room(std::size_t bytes, std::uint32_t& chunk, std::uint32_t& offset) {
    // The test uses the worst-case size, as the packed size is not known yet; a block may thus
    // open a new chunk although it would have fitted.
    if (chunks_.empty() || chunkUsed_ + bytes > chunkSizes_.back()) {
        if (!chunks_.empty()) {
            // The full chunk gives back what it does not hold.
            chunks_.back().Shrink(chunkUsed_);
            chunkSizes_.back() = chunkUsed_;
        }
        const std::size_t size = std::max(ChunkSize, bytes);
        chunks_.emplace_back(size);
        chunkSizes_.push_back(size);
        chunkUsed_ = 0;
    }
    chunk = std::uint32_t(chunks_.size() - 1);
    offset = std::uint32_t(chunkUsed_);
    return chunks_.back().data() + chunkUsed_;
}

void GridRows::Builder::compressBlock() {
    const int bound = LZ4_compressBound(int(rawUsed_));
    Block block{};
    char* out = room(std::size_t(bound), block.chunk, block.offset);
    const int packed = LZ4_compress_default(raw_.data(), out, int(rawUsed_), bound);
    if (packed <= 0)
        throw std::bad_alloc(); // cannot happen with room for the bound
    block.packed = std::uint32_t(packed);
    block.size = std::uint32_t(rawUsed_);
    // The offset moves by the packed size, not the bound, so the next block starts right behind
    // this one.
    chunkUsed_ += std::size_t(packed);
    blocks_.push_back(block);
    rawUsed_ = 0;
    blockRows_ = 0;
}

void GridRows::Builder::Finish() {
    if (blockRows_ > 0)
        compressBlock();
    if (!chunks_.empty() && chunkUsed_ < chunkSizes_.back()) {
        if (chunkUsed_ == 0) {
            chunks_.pop_back();
            chunkSizes_.pop_back();
        } else {
            chunks_.back().Shrink(chunkUsed_);
            chunkSizes_.back() = chunkUsed_;
        }
    }
    raw_.clear();
    raw_.shrink_to_fit();
}

GridRows::GridRows() = default;
GridRows::~GridRows() = default;

void GridRows::Append(Builder&& builder) {
    builder.Finish();
    if (rows_ % BlockRows != 0)
        return; // rows after a run cut short would land in the wrong block
    const auto base = std::uint32_t(chunks_.size());
    for (Block block : builder.blocks_) {
        // Chunk numbers count from the builder's own first chunk: with 3 chunks already here, its
        // chunk 0 becomes 3. Offsets stay as they are.
        block.chunk += base;
        blocks_.push_back(block);
    }
    for (std::size_t i = 0; i < builder.chunks_.size(); ++i) {
        chunks_.push_back(std::move(builder.chunks_[i]));
        chunkSizes_.push_back(builder.chunkSizes_[i]);
    }
    rows_ += builder.rows_;
    builder = Builder();
}

void GridRows::Clear() {
    chunks_.clear();
    chunkSizes_.clear();
    blocks_.clear();
    blocks_.shrink_to_fit();
    rows_ = 0;
    cache_.clear();
    cache_.shrink_to_fit();
    // Without this, a refilled grid would take the old block's number for a hit and read an
    // emptied cache.
    cached_ = -1;
}

bool GridRows::unpack(int index, std::vector<char>& cache, std::uint32_t* starts) const {
    const Block& block = blocks_[std::size_t(index)];
    if (cache.size() < block.size)
        cache.resize(block.size);
    const int got = LZ4_decompress_safe(chunks_[block.chunk].data() + block.offset, cache.data(),
                                        int(block.packed), int(cache.size()));
    if (got != int(block.size))
        return false;
    // The last block may be short: with 130 rows, block 2 holds min(64, 130 - 128) = 2.
    const int rows = std::min(BlockRows, rows_ - index * BlockRows);
    std::uint32_t at = 0;
    for (int r = 0; r < rows; ++r) {
        starts[r] = at;
        const auto* lengths = reinterpret_cast<const unsigned char*>(cache.data() + at);
        // A row spans its 25 length bytes plus their sum: lengths 3 and 5 with the rest zero give
        // 33, where the next row starts.
        std::uint32_t size = Cells;
        for (int c = 0; c < Cells; ++c)
            size += lengths[c];
        at += size;
    }
    return true;
}

const unsigned char* GridRows::Row(int row) const {
    if (row < 0 || row >= rows_)
        return EmptyRow;
    const int index = row / BlockRows;
    if (cached_ != index) {
        if (!unpack(index, cache_, starts_)) {
            // The failed attempt may have overwritten the cache, so the block it held before no
            // longer counts as present.
            cached_ = -1;
            return EmptyRow;
        }
        cached_ = index;
    }
    return reinterpret_cast<const unsigned char*>(cache_.data()) + starts_[row % BlockRows];
}

GridRows::Reader::Reader(const GridRows& rows) : rows_(rows) {
    std::uint32_t largest = 0;
    for (const Block& block : rows_.blocks_)
        largest = std::max(largest, block.size);
    // Sized for the largest block, the cache is not resized by unpack while the grid stays
    // unchanged.
    cache_.resize(largest);
}

const unsigned char* GridRows::Reader::Row(int row) {
    if (row < 0 || row >= rows_.rows_)
        return EmptyRow;
    const int index = row / BlockRows;
    if (cached_ != index) {
        if (!rows_.unpack(index, cache_, starts_)) {
            cached_ = -1;
            return EmptyRow;
        }
        cached_ = index;
    }
    return reinterpret_cast<const unsigned char*>(cache_.data()) + starts_[row % BlockRows];
}

std::size_t GridRows::MemoryUsed() const {
    std::size_t bytes = blocks_.capacity() * sizeof(Block) + cache_.capacity();
    for (std::size_t size : chunkSizes_)
        bytes += size;
    return bytes;
}
