/*
 * Turns replies into byte pieces that a sender takes by calling Next until it returns false,
 * waiting PauseAfterPiece after each piece. A text reply is one piece. A block reply is a "#9"
 * header with a nine-digit length, then the data, then a line feed, all drawn from a BlockBody as
 * the socket takes them. The configured faults alter the header, the amount of data, the pauses
 * and the terminator. The sample body encodes generated points on demand in one of three formats,
 * and the byte body hands out a prepared buffer.
 */
#include "output.hpp"

#include <algorithm>
#include <cstdio>

namespace scope_sim {
namespace {

// 256 KiB: the most a single Next call puts into out, whatever the size of the capture.
constexpr std::size_t kPiece = std::size_t{256} << 10;

class TextOutput final : public Output {
public:
    explicit TextOutput(std::string text) : text_(std::move(text)) { text_ += '\n'; }
    bool Next(std::vector<unsigned char> &out) override {
        if (done_) {
            return false;
        }
        out.assign(text_.begin(), text_.end());
        done_ = true;
        return true;
    }

private:
    std::string text_;
    bool done_ = false;
};

class BlockOutput final : public Output {
public:
    BlockOutput(std::unique_ptr<BlockBody> body, const BlockFaults &faults) : body_(std::move(body)), faults_(faults) {
        // 1000 data bytes announce "#9000001000", or "#9-00001000" with signedLength. lieLength is
        // added here only; the data sent stay as many as the body has. badHeader overwrites the
        // '9' after '#'.
        const auto announced = static_cast<unsigned long long>(body_->Size() + faults_.lieLength);
        char header[40];
        std::snprintf(header, sizeof header, faults_.signedLength ? "#9-%08llu" : "#9%09llu", announced);
        if (faults_.badHeader) {
            header[1] = 'X';
        }
        header_ = header;
        // A stallAfter larger than the body changes nothing. A smaller one cuts the data and,
        // further down, drops the terminator.
        dataLimit_ = std::min(body_->Size(), faults_.stallAfter.value_or(body_->Size()));
    }

    // Moves through Header, Data, Terminator and Done, and one call may cover several stages.
    // Without splitDigits, the first piece holds the header, the first data bytes and, for a short
    // body, the line feed.
    bool Next(std::vector<unsigned char> &out) override {
        out.clear();
        pauseAfter_ = false;
        if (stage_ == Stage::Header) {
            // Split: "#", the digit-count character and the first length character, then one length
            // character a piece, a pause after each but the last.
            const std::size_t end = !faults_.splitDigits ? header_.size() : headerAt_ == 0 ? 3 : headerAt_ + 1;
            out.assign(header_.begin() + static_cast<std::ptrdiff_t>(headerAt_),
                       header_.begin() + static_cast<std::ptrdiff_t>(std::min(end, header_.size())));
            headerAt_ = std::min(end, header_.size());
            if (headerAt_ < header_.size()) {
                pauseAfter_ = true;
                return true;
            }
            stage_ = Stage::Data;
        }
        if (stage_ == Stage::Data) {
            if (sent_ < dataLimit_) {
                std::uint64_t want = std::min<std::uint64_t>(kPiece, dataLimit_ - sent_);
                if (faults_.pauseEvery) {
                    // Stops the piece at the next multiple of pauseEvery; with pauseEvery 1000 and
                    // 700 bytes sent, at most 300 more go out.
                    want = std::min(want, *faults_.pauseEvery - sent_ % *faults_.pauseEvery);
                }
                const std::uint64_t got = TakeData(out, static_cast<std::size_t>(want));
                sent_ += got;
                if (got == 0) {
                    sent_ = dataLimit_;  // the body has run dry early: end the data rather than wait for more
                }
                // A pause only comes on a boundary with data still to follow, so none precedes the
                // line feed.
                pauseAfter_ = faults_.pauseEvery && sent_ % *faults_.pauseEvery == 0 && sent_ < dataLimit_;
            }
            if (sent_ >= dataLimit_) {
                // A stalled block ends without a terminator, and the line then stays silent.
                const bool stalled = dataLimit_ < body_->Size();
                stage_ = stalled ? Stage::Done : Stage::Terminator;
            }
        }
        // The line feed joins the current piece unless that piece is full; otherwise the next
        // call, starting at this stage, sends it alone.
        if (stage_ == Stage::Terminator && out.size() < kPiece) {
            if (!faults_.noTerminator) {
                out.push_back('\n');
            }
            stage_ = Stage::Done;
        }
        // A call that produced nothing reports true only while stages remain.
        return !out.empty() || stage_ != Stage::Done;
    }

    // Describes the piece that the last Next call made; Next clears the flag first.
    std::chrono::milliseconds PauseAfterPiece() const override {
        return pauseAfter_ ? faults_.pause : std::chrono::milliseconds(0);
    }

private:
    // Appends at most want data bytes, the body's next; what the body made beyond them is kept for
    // the next piece, so that a piece can end anywhere (a pause) without losing bytes.
    std::size_t TakeData(std::vector<unsigned char> &out, std::size_t want) {
        // Leftover bytes are served before the body is asked again. A call may therefore return
        // fewer than want even though the body has more; BlockOutput counts only what is returned.
        if (spareAt_ < spare_.size()) {
            const std::size_t n = std::min(spare_.size() - spareAt_, want);
            out.insert(out.end(), spare_.begin() + static_cast<std::ptrdiff_t>(spareAt_),
                       spare_.begin() + static_cast<std::ptrdiff_t>(spareAt_ + n));
            spareAt_ += n;
            return n;
        }
        const std::size_t before = out.size();
        body_->Produce(out, want);
        const std::size_t made = out.size() - before;
        // ASCII bodies make whole points at five bytes per value. Asking for 3 bytes yields 5, and
        // 2 of them are kept here for the next call.
        if (made > want) {
            spare_.assign(out.begin() + static_cast<std::ptrdiff_t>(before + want), out.end());
            spareAt_ = 0;
            out.resize(before + want);
        }
        return std::min(made, want);
    }

    enum class Stage { Header, Data, Terminator, Done };
    std::unique_ptr<BlockBody> body_;
    BlockFaults faults_;
    std::string header_;
    std::size_t headerAt_ = 0;
    std::uint64_t dataLimit_ = 0;
    std::uint64_t sent_ = 0;
    std::vector<unsigned char> spare_;
    std::size_t spareAt_ = 0;
    bool pauseAfter_ = false;
    Stage stage_ = Stage::Header;
};

class SampleBlockBody final : public BlockBody {
public:
    SampleBlockBody(SampleGenerator samples, int format) : samples_(std::move(samples)), format_(format) {}

    std::uint64_t Size() const override {
        const std::uint64_t values = samples_.Points() * static_cast<std::uint64_t>(samples_.ValuesPerPoint());
        switch (format_) {
            case kFormatWord: return 2 * values;
            // ASCII drops the comma after the last value: 3 values make "+012,-005,+127", 14
            // bytes, which is 5 times 3 minus 1.
            case kFormatAscii: return values == 0 ? 0 : 5 * values - 1;
            default: return values;
        }
    }

    void Produce(std::vector<unsigned char> &out, std::size_t maxBytes) override {
        const std::size_t perValue = format_ == kFormatByte ? 1 : format_ == kFormatWord ? 2 : 5;
        const std::size_t perPoint = perValue * static_cast<std::size_t>(samples_.ValuesPerPoint());
        const std::uint64_t left = samples_.Points() - nextPoint_;
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, std::max<std::size_t>(maxBytes / perPoint, 1)));
        raw_.resize(count * static_cast<std::size_t>(samples_.ValuesPerPoint()));
        samples_.Generate(nextPoint_, count, raw_.data());
        nextPoint_ += count;
        if (format_ == kFormatByte) {  // the bulk of every capture: one copy, not a push per byte
            // The int8 values are taken as their two's-complement bytes.
            const auto *bytes = reinterpret_cast<const unsigned char *>(raw_.data());
            out.insert(out.end(), bytes, bytes + raw_.size());
            return;
        }
        for (const std::int8_t v : raw_) {
            const auto byte = static_cast<unsigned char>(v);
            if (format_ == kFormatWord) {
                out.push_back(byte);
                // Sign extension into the high byte, low byte first: -3 gives 0xFD, 0xFF.
                out.push_back(v < 0 ? 0xFF : 0x00);
            } else {
                char text[8];
                // A sign and three digits fit every int8: 5 gives "+005," and -128 gives "-128,".
                std::snprintf(text, sizeof text, "%+04d,", static_cast<int>(v));
                out.insert(out.end(), text, text + 5);  // the block cuts the comma after the last value
            }
        }
    }

private:
    SampleGenerator samples_;
    int format_;
    std::uint64_t nextPoint_ = 0;
    std::vector<std::int8_t> raw_;
};

class ByteBlockBody final : public BlockBody {
public:
    explicit ByteBlockBody(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    void Produce(std::vector<unsigned char> &out, std::size_t maxBytes) override {
        // Past the end nothing is appended, which BlockOutput treats as the body running dry.
        const std::size_t n = std::min(maxBytes, bytes_.size() - at_);
        out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
    }

private:
    std::vector<unsigned char> bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::unique_ptr<Output> TextReply(std::string text) { return std::make_unique<TextOutput>(std::move(text)); }

std::unique_ptr<Output> BlockReply(std::unique_ptr<BlockBody> body, const BlockFaults &faults) {
    return std::make_unique<BlockOutput>(std::move(body), faults);
}

std::unique_ptr<BlockBody> WaveformBody(SampleGenerator samples, int format) {
    return std::make_unique<SampleBlockBody>(std::move(samples), format);
}

std::unique_ptr<BlockBody> BytesBody(std::vector<unsigned char> bytes) {
    return std::make_unique<ByteBlockBody>(std::move(bytes));
}

}  // namespace scope_sim
