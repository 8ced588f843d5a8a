#include "waveform/wave_file.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>
#include <type_traits>

#include "commands/number_text.hpp"

namespace varnelo::wavefile {

namespace {

namespace nt = varnelo::numtext;

// A record or a data row is formatted into a zero-filled buffer of this size and cut to it.
constexpr std::size_t kRecordBuffer = 100;
constexpr std::size_t kRecordMax = kRecordBuffer - 1;

struct RecordInputs {
    const DataHead &head;
    const char *model;
    int channel;
    int pointCount;
};

// A text field copied with its zero, so that "%s" never reads past the field's array.
using Scratch = std::array<char, sizeof(DataHead::SheetDate) + 1>;
using Getter = nt::Arg (*)(const RecordInputs &, Scratch &);

template <auto Member>
nt::Arg FieldArg(const RecordInputs &in, Scratch &scratch) {
    const auto &value = in.head.*Member;
    if constexpr (std::is_array_v<std::remove_cvref_t<decltype(value)>>) {
        static_assert(sizeof value < sizeof(Scratch));
        const std::string_view text = FieldText(value);
        *std::copy(text.begin(), text.end(), scratch.begin()) = '\0';
        return nt::Arg(scratch.data());
    } else {
        return nt::Arg(value);
    }
}
nt::Arg ModelArg(const RecordInputs &in, Scratch &) { return nt::Arg(in.model); }
nt::Arg ChannelArg(const RecordInputs &in, Scratch &) { return nt::Arg(in.channel); }
nt::Arg PointCountArg(const RecordInputs &in, Scratch &) { return nt::Arg(in.pointCount); }

// One argument of a record: a fixed text, or a value taken from the writer's inputs.
struct Source {
    const char *text = nullptr;
    Getter get = nullptr;

    nt::Arg Resolve(const RecordInputs &in, Scratch &scratch) const {
        if (get != nullptr) return get(in, scratch);
        return nt::Arg(text != nullptr ? text : "");
    }
};
constexpr Source Text(const char *text) { return {text, nullptr}; }
constexpr Source Value(Getter get) { return {nullptr, get}; }
template <auto Member>
constexpr Source Field() {
    return Value(&FieldArg<Member>);
}

struct RecordSpec {
    std::string_view format;
    Source first;
    Source second;
};

// The header records in the order in which they are written; record i belongs at offs[i].
constexpr RecordSpec kRecords[] = {
    {"Model,%s\n", Value(&ModelArg), {}},
    {"SoftwaveVersion,1.0.0\n", {}, {}},
    {"%s,%s\n", Field<&DataHead::SheetDate>(), Field<&DataHead::SheetTime>()},  // no key
    {"%s,%s\n", Text("Acquire Mode"), Field<&DataHead::AcqType>()},
    {"%s,%d\n", Text("NumPoints"), Value(&PointCountArg)},
    {"%s,CH%d\n", Text("Source"), Value(&ChannelArg)},
    {"%s,%s\n", Text("Horizontal Scale"), Field<&DataHead::TimeBase>()},
    {"%s,%g\n", Text("Horizontal Delay"), Field<&DataHead::SkewVal>()},
    {"%s,%g\n", Text("X_ORG"), Field<&DataHead::TimeOrg>()},
    {"%s,%g\n", Text("X_INC"), Field<&DataHead::TimeIncre>()},
    {"%s,%s\n", Text("Vertical Scale"), Field<&DataHead::VerScale>()},
    {"%s,%s\n", Text("Vertical Offset"), Field<&DataHead::OffsSet>()},
    {"%s,%g\n", Text("Y_ORG"), Field<&DataHead::Vorigin>()},
    {"%s,%g\n", Text("Y_INC"), Field<&DataHead::VoltIncre>()},
    {"%s,%d\n", Text("ProbeRatio"), Field<&DataHead::ProbeRation>()},
    {"%s,%s\n", Text("ProbeType"), Text("Volt")},
};
static_assert(std::size(kRecords) == offs.size());
// Even a record cut at the buffer bound stays below the data region.
static_assert(offs.back() + kRecordMax <= kDataOffset);

// Formats one record; returns the bytes to write: its text without the zero, at most 99, so a
// record cut at the bound has no line feed.
std::size_t FormatRecord(const RecordSpec &spec, const RecordInputs &in, std::span<char, kRecordBuffer> rec) {
    std::fill(rec.begin(), rec.end(), '\0');
    Scratch first;
    Scratch second;
    const std::size_t full =
        nt::Format(rec, spec.format, {spec.first.Resolve(in, first), spec.second.Resolve(in, second)});
    return std::min(full, kRecordMax);
}

// Column title lines by layout ("csv", "txt") and by pairing (normal, peak or envelope).
constexpr std::string_view kTitles[2][2] = {
    {"Time(s),Volt(V)\n", "Time(s),Volt_L(V),Volt_H(V)\n"},
    {"Volt(V)\n", "Volt_L(V),Volt_H(V)\n"},
};

}  // namespace

WaveFileWriter::WaveFileWriter(const char *filename, const DataHead &head, const char *modelType, int channel)
    : filename_(filename),
      model_(modelType),
      head_(head),
      channel_(channel),
      kind_(KindOf(filename)),
      paired_(IsPairedAcquisition(head)) {
    // A raw sample is one of 256 values: convert each once, in the order volt = increment x raw
    // + origin + offset, and look the results up per sample.
    const double offset = nt::ParseDouble(head_.OffsSet, sizeof head_.OffsSet);
    char number[nt::kNumberRoom];
    for (std::size_t b = 0; b < 256; ++b) {
        const int raw = static_cast<signed char>(static_cast<unsigned char>(b));
        const double volt = head_.VoltIncre * raw + head_.Vorigin + offset;

        const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(volt));
        for (std::size_t i = 0; i < 4; ++i) voltBytes_[b][i] = static_cast<unsigned char>(bits >> (8 * i));

        const std::size_t n = nt::FormatG(volt, number);
        std::array<char, kVoltTextRoom> &text = voltText_[b];
        text.fill('\0');
        text[0] = ',';
        std::memcpy(text.data() + 1, number, n);
        text[n + 1] = '\n';
        voltLen_[b] = static_cast<unsigned char>(n + 2);
    }
}

WaveFileWriter::~WaveFileWriter() {
    if (fp_ != nullptr) Finish();
}

bool WaveFileWriter::Create() {
    if (fp_ != nullptr) Finish();
    fp_ = filename_ != nullptr ? std::fopen(filename_, "wb") : nullptr;
    if (fp_ == nullptr) return false;
    // Everything goes through out_ in large blocks; a second buffer in the stream would only copy.
    std::setvbuf(fp_, nullptr, _IONBF, 0);
    ok_ = true;
    dataStarted_ = false;
    lowPending_ = false;
    row_ = 0;
    headerLen_ = 0;
    header_.fill('\0');
    pos_ = 0;
    return true;
}

void WaveFileWriter::WriteHeader(std::int32_t length) {
    if (fp_ == nullptr) return;
    const RecordInputs in{head_, model_, channel_, paired_ ? length / 2 : length};
    // The binary layouts place each record at its offset: a record longer than its room runs into
    // the next slots, and later records overwrite what they cover of it. The others put the
    // records back to back.
    const bool atOffsets = kind_ == Kind::Bin || kind_ == Kind::Wfm;
    header_.fill('\0');
    headerLen_ = 0;
    std::array<char, kRecordBuffer> rec;
    for (std::size_t i = 0; i < std::size(kRecords); ++i) {
        const std::size_t n = FormatRecord(kRecords[i], in, rec);
        const std::size_t at = atOffsets ? static_cast<std::size_t>(offs[i]) : headerLen_;
        std::memcpy(header_.data() + at, rec.data(), n);
        headerLen_ = std::max(headerLen_, at + n);
    }
    if (kind_ == Kind::Csv || kind_ == Kind::Txt) {
        Put(header_.data(), headerLen_);
        const std::string_view title = kTitles[kind_ == Kind::Txt][paired_];
        Put(title.data(), title.size());
    }
    // The other layouts keep the image until the first data byte or Finish() shows where the
    // file ends.
}

void WaveFileWriter::WriteChunk(const unsigned char *data, std::size_t n) {
    if (fp_ == nullptr || data == nullptr || n == 0) return;
    switch (kind_) {
        case Kind::Bin:
            StartDataRegion();
            PutVolts(data, n);
            break;
        case Kind::Wfm:
        case Kind::Other:
            StartDataRegion();
            Put(data, n);
            break;
        case Kind::Csv:
            PutSampleRows<true>(data, n);
            break;
        case Kind::Txt:
            PutSampleRows<false>(data, n);
            break;
    }
}

// A read may end between the two bytes of a pair: the low byte waits for the next chunk.
template <bool kTimed>
void WaveFileWriter::PutSampleRows(const unsigned char *data, std::size_t n) {
    if (!paired_) {
        PutRows<kTimed, false>(data, n);
        return;
    }
    if (lowPending_) {
        const unsigned char pair[2] = {pendingLow_, data[0]};
        PutRows<kTimed, true>(pair, 2);
        lowPending_ = false;
        ++data;
        --n;
    }
    PutRows<kTimed, true>(data, n);
    if (n % 2 != 0) {
        pendingLow_ = data[n - 1];
        lowPending_ = true;
    }
}

bool WaveFileWriter::Finish() {
    if (fp_ == nullptr) return false;
    if (HasDataRegion()) {
        // No data: the file ends with the last byte of the records.
        if (!dataStarted_) Put(header_.data(), headerLen_);
    }
    Flush();
    if (std::fclose(fp_) != 0) ok_ = false;
    fp_ = nullptr;
    return ok_;
}

// Rows of "csv" (timed) and "txt", one per raw sample or per (low, high) pair. The volt texts are
// stored as ",<volt>\n": a row takes the part it needs, copied as a fixed-size block.
template <bool kTimed, bool kPaired>
void WaveFileWriter::PutRows(const unsigned char *data, std::size_t n) {
    constexpr std::size_t kStep = kPaired ? 2 : 1;
    constexpr std::size_t kSkip = kTimed ? 0 : 1;  // "txt" rows start without the comma
    for (std::size_t i = 0; i + kStep <= n; i += kStep) {
        if (pos_ >= kOutSize) Flush();
        char *p = out_.data() + pos_;
        if constexpr (kTimed) {
            const double time = head_.TimeIncre * static_cast<double>(row_) + head_.TimeOrg;
            p += nt::FormatG(time, p);
        }
        ++row_;
        if constexpr (kPaired) {
            const unsigned char low = data[i];
            std::memcpy(p, voltText_[low].data() + kSkip, kVoltTextRoom - kSkip);
            p += voltLen_[low] - 1 - kSkip;  // without its line feed
            const unsigned char high = data[i + 1];
            std::memcpy(p, voltText_[high].data(), kVoltTextRoom);
            p += voltLen_[high];
        } else {
            const unsigned char raw = data[i];
            std::memcpy(p, voltText_[raw].data() + kSkip, kVoltTextRoom - kSkip);
            p += voltLen_[raw] - kSkip;
        }
        pos_ = static_cast<std::size_t>(p - out_.data());
    }
}

void WaveFileWriter::PutVolts(const unsigned char *data, std::size_t n) {
    while (n > 0) {
        if (pos_ + 4 > kOutSize) Flush();
        const std::size_t m = std::min(n, (kOutSize - pos_) / 4);
        unsigned char *p = reinterpret_cast<unsigned char *>(out_.data() + pos_);
        for (std::size_t i = 0; i < m; ++i) std::memcpy(p + 4 * i, voltBytes_[data[i]].data(), 4);
        pos_ += 4 * m;
        data += m;
        n -= m;
    }
}

void WaveFileWriter::StartDataRegion() {
    if (dataStarted_) return;
    dataStarted_ = true;
    // Records and the zero gap up to the data region. Back to back the 16 records take at most
    // 677 bytes, since every text field is read no further than its array, so none reaches it.
    Put(header_.data(), kDataOffset);
}

void WaveFileWriter::Put(const void *bytes, std::size_t n) {
    if (pos_ + n > kOutSize) Flush();
    if (n >= kOutSize) {
        if (ok_ && std::fwrite(bytes, 1, n, fp_) != n) ok_ = false;
        return;
    }
    std::memcpy(out_.data() + pos_, bytes, n);
    pos_ += n;
}

void WaveFileWriter::Flush() {
    if (pos_ == 0) return;
    // After a failed write the file is lost anyway; further writes would only fail again.
    if (ok_ && std::fwrite(out_.data(), 1, pos_, fp_) != pos_) ok_ = false;
    pos_ = 0;
}

static_assert(sizeof(WaveFileWriter) <= 128 * 1024, "meant for the stack of one call");

}  // namespace varnelo::wavefile
