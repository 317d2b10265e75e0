#pragma once
// The rows of the export grid, kept compressed. A row is its 25 cell lengths
// (one byte each) followed by the cells' bytes; rows go in blocks of
// BlockRows, and each block is compressed on its own (LZ4), so that one row
// is read back by decompressing its block alone, a few microseconds, and the
// next rows of that block come free. A large archive costs well under half
// its texts' bytes this way.
//
// Blocks are made by Builders, one per run of rows; several builders may
// work at once on separate runs (each on its own thread), and their blocks
// are then appended to the rows in order.

#include "core/Memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class GridRows {
public:
    static constexpr int Cells = 25;
    static constexpr int BlockRows = 64;

private:
    // Mapped on their own: a grid let go goes back to the system at once.
    using Chunk = Memory::Pages;
    struct Block {
        std::uint32_t chunk;  // which chunk holds it
        std::uint32_t offset; // where in the chunk
        std::uint32_t packed; // its compressed size
        std::uint32_t size;   // its size when decompressed
    };

public:
    class Builder {
    public:
        Builder();
        ~Builder();
        Builder(Builder&&) noexcept;
        Builder& operator=(Builder&&) noexcept;

        // Room for one row of at most `bytes` bytes, written then by Commit.
        char* Reserve(std::size_t bytes);
        // The row reserved last takes its first `bytes` bytes.
        void Commit(std::size_t bytes);
        // Compresses what is left; no row is added after it.
        void Finish();
        int Rows() const { return rows_; }

    private:
        friend class GridRows;
        void compressBlock();
        char* room(std::size_t bytes, std::uint32_t& chunk, std::uint32_t& offset);

        std::vector<char> raw_; // the block being filled
        std::size_t rawUsed_ = 0;
        int blockRows_ = 0;
        int rows_ = 0;
        std::vector<Chunk> chunks_;
        std::vector<std::size_t> chunkSizes_;
        std::size_t chunkUsed_ = 0;
        std::vector<Block> blocks_;
    };

    GridRows();
    ~GridRows();

    // The builder's blocks after those already here. Every builder but the
    // last appended must hold whole blocks (a multiple of BlockRows rows).
    void Append(Builder&& builder);
    void Clear();
    int Rows() const { return rows_; }

    // Row `row` (below Rows): its 25 lengths, then its cells back to back.
    // The bytes stay valid until the next call for a row of another block.
    const unsigned char* Row(int row) const;

    // Reads rows with a block of its own, so that several threads may read
    // one GridRows at once, each through its own Reader.
    class Reader {
    public:
        // Its room is taken at once, on the thread that makes it (a thread's
        // own heap keeps what it is given back).
        explicit Reader(const GridRows& rows);
        // As GridRows::Row; the bytes stay valid until this reader is asked
        // for a row of another block.
        const unsigned char* Row(int row);

    private:
        const GridRows& rows_;
        std::vector<char> cache_;
        int cached_ = -1;
        std::uint32_t starts_[BlockRows] = {};
    };

    // The bytes taken: compressed blocks, the block table, the block read
    // back last.
    std::size_t MemoryUsed() const;

private:
    std::vector<Chunk> chunks_;
    std::vector<std::size_t> chunkSizes_;
    std::vector<Block> blocks_;
    int rows_ = 0;

    // Block `index` decompressed into `cache`, where each of its rows starts
    // into `starts`; false when it does not decompress whole.
    bool unpack(int index, std::vector<char>& cache, std::uint32_t* starts) const;

    // The block read back last, and where each of its rows starts.
    mutable std::vector<char> cache_;
    mutable int cached_ = -1;
    mutable std::uint32_t starts_[BlockRows] = {};
};
