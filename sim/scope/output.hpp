// Replies as streams of bytes: a text line, or a definite-length block whose data are made piece
// by piece while the socket takes them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "samples.hpp"

namespace scope_sim {

class Output {
public:
    virtual ~Output() = default;
    // The next piece of the reply into out (replacing its content); false when nothing is left.
    virtual bool Next(std::vector<unsigned char> &out) = 0;
    // How long the line stays quiet once the piece that Next() made last has been sent.
    virtual std::chrono::milliseconds PauseAfterPiece() const { return std::chrono::milliseconds(0); }
};

// The data part of a block: its announced size and its bytes in order.
class BlockBody {
public:
    virtual ~BlockBody() = default;
    virtual std::uint64_t Size() const = 0;
    // Appends the next bytes, about maxBytes of them (it may overshoot; the block cuts at Size()).
    virtual void Produce(std::vector<unsigned char> &out, std::size_t maxBytes) = 0;
};

// Misbehaviour asked for on the command line, applied to every block.
struct BlockFaults {
    std::optional<std::uint64_t> stallAfter;  // send only this many data bytes, then nothing
    bool badHeader = false;                   // digit-count character "X" instead of a digit
    bool noTerminator = false;                // no line feed after the data
    std::optional<std::uint64_t> pauseEvery;  // a pause after every this many data bytes, more following
    bool splitDigits = false;                 // the length characters one at a time, a pause between them
    std::chrono::milliseconds pause{50};      // the pause of pauseEvery and splitDigits
    bool signedLength = false;                // length "-" and 8 digits: "#9-00001000"
    std::uint64_t lieLength = 0;              // the header announces this many data bytes more than come
};

std::unique_ptr<Output> TextReply(std::string text);  // the text and a line feed
std::unique_ptr<Output> BlockReply(std::unique_ptr<BlockBody> body, const BlockFaults &faults);

// A channel's samples in a transfer format: BYTE one byte per value, WORD two (the value
// sign-extended, low byte first), ASCii "%+04d" texts separated by commas.
std::unique_ptr<BlockBody> WaveformBody(SampleGenerator samples, int format);
std::unique_ptr<BlockBody> BytesBody(std::vector<unsigned char> bytes);

}  // namespace scope_sim
