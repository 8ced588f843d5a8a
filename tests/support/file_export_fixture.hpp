// An open session for the exports that write files: a folder of the test's own, a filled
// DataHead, and an instrument that answers the memory depth and each block query with a block.
#pragma once

#include <cstddef>
#include <filesystem>

#include "Varnelo.h"
#include "support/blocks.hpp"
#include "support/data_head.hpp"
#include "support/files.hpp"
#include "support/session_fixture.hpp"

namespace varnelo::testing {

class FileExportTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        dir = TestFolder();
        head = SampleHead();
        fake.Answer(":acq:mdep?\n", "1000\n");
    }

    // The waveform, the screen waveform and the image as blocks of that many pattern bytes.
    void AnswerBlocks(std::size_t data, std::size_t trace, std::size_t image) {
        fake.Answer(":WAVeform:DATA? C1\n", Block(Pattern(data)));
        fake.Answer(":WAVeform:TRACe? C1\n", Block(Pattern(trace)));
        fake.Answer(":WAVeform:IMAGe? bmp\n", Block(Pattern(image)));
    }

    std::filesystem::path dir;
    DataHead head{};
};

}  // namespace varnelo::testing
