#include "waveform/wave_file.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/number_text.hpp"

namespace varnelo::waveform {

namespace {

using common::Arg;
using common::FileKind;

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
using Getter = Arg (*)(const RecordInputs &, Scratch &);

template <auto Member>
Arg FieldArg(const RecordInputs &in, Scratch &scratch) {
    const auto &value = in.head.*Member;
    if constexpr (std::is_array_v<std::remove_cvref_t<decltype(value)>>) {
        static_assert(sizeof value < sizeof(Scratch));
        const std::string_view text = common::FieldText(value);
        *std::copy(text.begin(), text.end(), scratch.begin()) = '\0';
        return Arg(scratch.data());
    } else {
        return Arg(value);
    }
}
Arg ModelArg(const RecordInputs &in, Scratch &) { return Arg(in.model); }
Arg ChannelArg(const RecordInputs &in, Scratch &) { return Arg(in.channel); }
Arg PointCountArg(const RecordInputs &in, Scratch &) { return Arg(in.pointCount); }

// One argument of a record: a fixed text, or a value taken from the writer's inputs.
struct Source {
    const char *text = nullptr;
    Getter get = nullptr;

    Arg Resolve(const RecordInputs &in, Scratch &scratch) const {
        if (get != nullptr) return get(in, scratch);
        return Arg(text != nullptr ? text : "");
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
static_assert(std::size(kRecords) == common::offs.size());
// Even a record cut at the buffer bound stays below the data region.
static_assert(common::offs.back() + kRecordMax <= common::kDataOffset);

// Formats one record; returns the bytes to write: its text without the zero, at most 99, so a
// record cut at the bound has no line feed.
std::size_t FormatRecord(const RecordSpec &spec, const RecordInputs &in, std::span<char, kRecordBuffer> rec) {
    std::fill(rec.begin(), rec.end(), '\0');
    Scratch first;
    Scratch second;
    const std::size_t full =
        common::Format(rec, spec.format, {spec.first.Resolve(in, first), spec.second.Resolve(in, second)});
    return std::min(full, kRecordMax);
}

// Every raw sample value has a volt text of its own, made once.
static_assert([] {
    std::array<bool, common::VoltTexts::kSlots> used{};
    for (std::uint32_t raw = 0; raw < 256; ++raw) {
        const std::size_t slot = common::VoltTexts::SlotOf(raw);
        if (used[slot]) return false;
        used[slot] = true;
    }
    return true;
}());

}  // namespace

std::unique_ptr<WaveFileWriter::Buffers> WaveFileWriter::AllocateBuffers() {
    return std::unique_ptr<Buffers>(new (std::nothrow) Buffers);
}

WaveFileWriter::WaveFileWriter(const char *filename, const DataHead &head, const char *modelType, int channel,
                               std::unique_ptr<Buffers> buffers)
    : filename_(filename),
      model_(modelType),
      head_(head),
      channel_(channel),
      kind_(common::KindOf(filename)),
      paired_(common::IsPairedAcquisition(head)),
      offset_(common::ParseDouble(head_.OffsSet, sizeof head_.OffsSet)),
      buffers_(std::move(buffers)) {
    if (buffers_ == nullptr) return;
    // A raw sample is one of 256 values: the single-precision volt samples of "bin" are made once.
    for (std::size_t b = 0; b < 256; ++b) {
        const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(VoltOf(static_cast<unsigned char>(b))));
        for (std::size_t i = 0; i < 4; ++i) buffers_->voltBytes[b][i] = static_cast<unsigned char>(bits >> (8 * i));
    }
}

// In the order volt = increment x raw + origin + offset, the raw sample taken as signed.
double WaveFileWriter::VoltOf(unsigned char raw) const {
    return head_.VoltIncre * static_cast<signed char>(raw) + head_.Vorigin + offset_;
}

WaveFileWriter::~WaveFileWriter() {
    if (file_.IsOpen()) Finish();
}

bool WaveFileWriter::Create() {
    if (buffers_ == nullptr) return false;
    if (file_.IsOpen()) Finish();
    dataStarted_ = false;
    lowPending_ = false;
    row_ = 0;
    headerLen_ = 0;
    buffers_->header.fill('\0');
    return file_.OpenToWrite(filename_, common::File::Stream::Binary, buffers_->out);
}

void WaveFileWriter::WriteHeader(std::int32_t length) {
    if (!file_.IsOpen()) return;
    const RecordInputs in{head_, model_, channel_, paired_ ? length / 2 : length};
    // The binary layouts place each record at its offset: a record longer than its room runs into
    // the next slots, and later records overwrite what they cover of it. The others put the
    // records back to back.
    const bool atOffsets = kind_ == FileKind::Bin || kind_ == FileKind::Wfm;
    auto &header = buffers_->header;
    header.fill('\0');
    headerLen_ = 0;
    std::array<char, kRecordBuffer> rec;
    for (std::size_t i = 0; i < std::size(kRecords); ++i) {
        const std::size_t n = FormatRecord(kRecords[i], in, rec);
        const std::size_t at = atOffsets ? static_cast<std::size_t>(common::offs[i]) : headerLen_;
        std::memcpy(header.data() + at, rec.data(), n);
        headerLen_ = std::max(headerLen_, at + n);
    }
    if (kind_ == FileKind::Csv || kind_ == FileKind::Txt) {
        file_.Put(header.data(), headerLen_);
        const std::string_view title = common::ColumnTitle(kind_ == FileKind::Csv, paired_);
        file_.Put(title.data(), title.size());
    }
    // The other layouts keep the image until the first data byte or Finish() shows where the
    // file ends.
}

void WaveFileWriter::WriteChunk(const unsigned char *data, std::size_t n) {
    if (!file_.IsOpen() || data == nullptr || n == 0) return;
    switch (kind_) {
        case FileKind::Bin:
            StartDataRegion();
            PutVolts(data, n);
            break;
        case FileKind::Wfm:
        case FileKind::Other:
            StartDataRegion();
            file_.Put(data, n);
            break;
        case FileKind::Csv: PutSampleRows<true>(data, n); break;
        case FileKind::Txt: PutSampleRows<false>(data, n); break;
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
    // No data: the file ends with the last byte of the records.
    if (file_.IsOpen() && HasDataRegion() && !dataStarted_) file_.Put(buffers_->header.data(), headerLen_);
    return file_.Finish();
}

// Rows of "csv" (timed) and "txt", one per raw sample or per (low, high) pair, each formatted in
// place at the end of the file's output.
template <bool kTimed, bool kPaired>
void WaveFileWriter::PutRows(const unsigned char *data, std::size_t n) {
    using common::VoltTexts;
    constexpr std::size_t kStep = kPaired ? 2 : 1;
    constexpr unsigned kFirst = kTimed ? VoltTexts::kComma : VoltTexts::kValue;  // "txt" rows start without it
    const auto volt = [this](unsigned char raw) { return [this, raw] { return VoltOf(raw); }; };
    VoltTexts &volts = buffers_->volts;
    for (std::size_t i = 0; i + kStep <= n; i += kStep) {
        char *p = file_.Reserve();
        if constexpr (kTimed) {
            const double time = head_.TimeIncre * static_cast<double>(row_) + head_.TimeOrg;
            p += common::FormatG(time, p);
        }
        ++row_;
        const unsigned char first = data[i];
        if constexpr (kPaired) {
            p = VoltTexts::Put(volts.Get(first, volt(first)), kFirst, p);
            const unsigned char high = data[i + 1];
            p = VoltTexts::Put(volts.Get(high, volt(high)), VoltTexts::kComma | VoltTexts::kLineFeed, p);
        } else {
            p = VoltTexts::Put(volts.Get(first, volt(first)), kFirst | VoltTexts::kLineFeed, p);
        }
        file_.Commit(p);
    }
}
static_assert(common::kNumberRoom + 2 * common::VoltTexts::kRoom <= common::File::kSlack,
              "a row is formatted in place behind the block");

void WaveFileWriter::PutVolts(const unsigned char *data, std::size_t n) {
    const auto &voltBytes = buffers_->voltBytes;
    while (n > 0) {
        auto *p = reinterpret_cast<unsigned char *>(file_.Reserve());
        // At least one sample: it fits the slack if the block is all but full.
        const std::size_t m = std::min(n, std::max<std::size_t>(file_.BlockRoom() / 4, 1));
        for (std::size_t i = 0; i < m; ++i) std::memcpy(p + 4 * i, voltBytes[data[i]].data(), 4);
        file_.Commit(reinterpret_cast<char *>(p + 4 * m));
        data += m;
        n -= m;
    }
}

void WaveFileWriter::StartDataRegion() {
    if (dataStarted_) return;
    dataStarted_ = true;
    // Records and the zero gap up to the data region. Back to back the 16 records take at most
    // 677 bytes, since every text field is read no further than its array, so none reaches it.
    file_.Put(buffers_->header.data(), common::kDataOffset);
}

static_assert(sizeof(WaveFileWriter) <= 1024, "the buffers are allocated: the writer takes little of a caller's stack");

}  // namespace varnelo::waveform
